// Registers the reel machine's components (their template and scene fields) and its events for
// script bindings (UITools.AddEvtArg): "SlotReelInit", "InstanceSymbol", "ResetSlotsBoard",
// "SlotSetSprite", "StartDamping", "SlotReelEndSpin" on a reel's object (the reel's callbacks, with
// the cell's or the reel's object) and "SlotSpinEnd" on the machine's object. The host calls it
// with its other components.
#pragma once

void RegisterSlotsComponents();
