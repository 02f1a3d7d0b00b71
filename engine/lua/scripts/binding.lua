-- The binding layer's base scripts: value types, script tasks and a few helpers the bound
-- classes rely on. Run once per state before the game's scripts.
local core = require "engine.lua.core"

require "binding_values"
require "binding_tasks"

-- IsNull(v): true for nil and for a host object that has been destroyed.
IsNull = core.isnull
