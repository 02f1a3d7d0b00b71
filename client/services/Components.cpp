/*
 * Fills the engine's component table with the service components, each under a fixed string name.
 */
#include "client/services/Components.h"

#include "client/services/ADLocalLog.h"
#include "client/services/IPush.h"
#include "client/services/LogManager.h"
#include "client/services/ServiceKits.h"
#include "engine/assets/ComponentRegistry.h"

namespace Brennic::Services {

// Must run before templates or scenes that carry these components are loaded. The strings are
// lookup keys, so changing one breaks the data that uses it.
void RegisterComponents() {
  engine::ComponentRegistry::Register<ADLocalLog>("ADLocalLog");
  engine::ComponentRegistry::Register<LogManager>("LogManager");
  engine::ComponentRegistry::Register<LogView>("LogView");
  engine::ComponentRegistry::Register<FirebaseUtils>("FirebaseUtils");
  engine::ComponentRegistry::Register<Brennic::IPush>("Brennic.IPush");
}

}  // namespace Brennic::Services
