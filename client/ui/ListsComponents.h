// Puts the large-list, entrance-animation and animation-widget components in the component table
// (for templates and scripts): UIGridForLargeList, UIScrollViewForLargeList,
// ScrollViewAnimController, ScrollViewItemAnim, UIContainer, SkeletonWidget,
// SkeletonRendererWidgetClip, SkeletonAnimList, FrameAnimPlayer, TargetTrace, CrashLiner, and the
// engine's LineRenderer they draw with. Safe to call again.
#pragma once

void RegisterListsComponents();
