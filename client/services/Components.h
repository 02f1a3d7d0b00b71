// Puts the services' components in the component table, so templates and scenes can carry them.
#pragma once

namespace Brennic::Services {
void RegisterComponents();
}
