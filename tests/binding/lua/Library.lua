-- The language library through scripts: lists and dictionaries made here and handed over by the
-- host, walks, read-only views, types of bound classes, bound enumerations by name, the handler
-- types' common base, the text helpers and the null marker, and the error of each misuse.
local Check = require 'Check'
local Members = require 'Members'
local Generic = System.Collections.Generic

local L = {}

function L.Collections()
  local c = Check.new()
  local list = Generic.List.New()
  for _, v in ipairs({'ace', 2, true}) do list:Add(v) end
  list:Insert(0, 'first')
  list[3] = 'last'
  c:eq(list.Count, 4, 'list count')
  c:eq(list[0], 'first', 'list[0]')
  c:eq(list:get_Item(3), 'last', 'list[3] after writing it')
  local seen = {}
  for i, v in list:Pairs() do seen[#seen + 1] = i .. '=' .. tostring(v) end
  c:eq(table.concat(seen, ' '), '0=first 1=ace 2=2 3=last', 'list:Pairs()')
  local e, n = list:GetEnumerator(), 0
  while e:MoveNext() and n < 10 do n = n + 1 end
  c:eq(n, 4, 'MoveNext walks every element once')
  c:eq(list:IndexOf(2), 2, 'IndexOf a number')
  c:that(list:Remove('ace') and not list:Remove('ace'), 'Remove takes the one element')
  c:eq(list:ToArray().Length, 3, 'ToArray')
  c:raises('index out of range: 3 (size 3)', 'list[3]', function() return list[3] end)
  c:raises('index out of range: 5 (size 3)', 'RemoveAt(5)', function() list:RemoveAt(5) end)

  local d = Generic.Dictionary.New()
  d:Add('north', 1)
  d:Add('south', 2)
  d:Add(3, 'three')
  d.east = 4
  c:raises('an item with the same key has already been added: north', 'a duplicate key',
           function() d:Add('north', 9) end)
  d:Remove('south')
  d:Add('south', 5)
  local pairsSeen = {}
  for k, v in d:Pairs() do pairsSeen[#pairsSeen + 1] = tostring(k) .. '=' .. tostring(v) end
  c:eq(table.concat(pairsSeen, ' '), 'north=1 3=three east=4 south=5', 'dictionaries walk in insertion order')
  local keys, values = d.Keys:ToTable(), d.Values:ToTable()
  c:eq(#keys .. ' ' .. tostring(keys[2]) .. ' ' .. values[4], '4 3 5', 'Keys and Values')
  local found, v = d:TryGetValue(3)
  local missing, none = d:TryGetValue('west')
  c:that(found and v == 'three' and not missing and none == nil, 'TryGetValue')
  c:that(d:ContainsKey('east') and d:ContainsValue(5) and not d:ContainsValue('5'), 'ContainsKey, ContainsValue')
  local first = d:GetEnumerator()
  first:MoveNext()
  c:eq(first.Current.Key .. '=' .. first.Current.Value, 'north=1', 'a KeyValuePair')
  c:raises('the key is not in the dictionary: west', 'reading an absent key', function() return d.west end)
  c:raises('collection was modified during enumeration', 'writing while walking',
           function() for k in d:Pairs() do d[k .. 'x'] = 0 end end)

  local ro = list:AsReadOnly()
  c:raises('collection is read-only', 'a write through a read-only view', function() ro[0] = 'x' end)
  c:raises('collection is read-only', 'Add through a read-only view', function() ro:Add('x') end)
  list:Add('more')
  c:eq(ro.Count .. ro[3], '4more', 'the view follows its list')
  c:that(rawequal(System.Array, ObjectArray), 'System.Array is ObjectArray')
  return c:result()
end

-- The host's list [1, 'two', seat] and dictionary {north = 3, [seat] = 'occupied'}: read, then written.
function L.FromHost(list, dict, seat)
  local out = {}
  for i, v in list:Pairs() do out[#out + 1] = i .. '=' .. tostring(v) end
  for k, v in dict:Pairs() do out[#out + 1] = tostring(k) .. ':' .. tostring(v) end
  out[#out + 1] = list:GetType().FullName .. ' ' .. dict:GetType().Name
  out[#out + 1] = tostring(list:Contains(seat)) .. ' ' .. dict[seat] .. ' ' .. tostring(list[2] == seat)
  list:Add('from script')
  dict.north = 4
  dict:Add('seen', true)
  return table.concat(out, ', ')
end

function L.Types()
  local c = Check.new()
  local tcp = Brennic.TCP.TcpClient.getInstance()
  c:eq(tcp:GetType().FullName .. ' ' .. tcp:GetType().Name, 'Brennic.TCP.TcpClient TcpClient', 'GetType of a bound object')
  c:that(tcp:GetType() == typeof(Brennic.TCP.TcpClient), 'GetType() == typeof(class)')
  c:that(typeof(Brennic.TCP.Packet) ~= typeof(Brennic.TCP.InputPacket), 'two classes, two types')
  c:eq(typeof(Brennic.TCP.InputPacket).BaseType.FullName, 'Brennic.TCP.Packet', 'a bound base class')
  c:eq(typeof(Brennic.TCP.Packet).BaseType.FullName, 'System.Object', 'classes without a base derive from Object')
  c:that(System.Type.GetType('Brennic.Net.KelvoraHttpClient') == typeof(Brennic.Net.KelvoraHttpClient), 'Type.GetType')
  local lazy = System.Type.GetType('engine.AnimationClip')
  c:eq(lazy and lazy.FullName, 'engine.AnimationClip', 'Type.GetType registers a lazy class')
  c:eq(System.Type.GetType('Brennic.Nothing'), nil, 'Type.GetType of an unknown name')
  local go = engine.GameObject.New('typed')
  c:eq(go:GetType().FullName, 'engine.GameObject', 'GetType of a scene object')
  c:that(go:Equals(go) and not go:Equals(engine.GameObject.New('other')), 'Equals')

  local Pivot = UIWidget.Pivot
  c:eq(typeof(Pivot).FullName, 'UIWidget.Pivot', 'an enumeration type')
  c:eq(System.Enum.GetName(Pivot, Pivot.Center), 'Center', 'Enum.GetName')
  c:eq(System.Enum.Parse(Pivot, 'BottomRight'), Pivot.BottomRight, 'Enum.Parse')
  c:eq(System.Enum.ToInt(Pivot.Top), Pivot.Top, 'Enum.ToInt')
  c:eq(#System.Enum.GetNames(Pivot), 9, 'Enum.GetNames')
  c:raises("'Middle' is not a member of UIWidget.Pivot", 'Enum.Parse of a stranger', System.Enum.Parse, Pivot, 'Middle')

  for _, name in ipairs(Members.callbacks) do
    local base = typeof(Check.lookup(name)).BaseType
    c:eq(base and base.FullName, 'System.Delegate', name .. "'s base")
  end
  local heard = {}
  local twice = function(text) heard[#heard + 1] = text .. text end
  local d = System.Delegate.Combine(Brennic.TCP.TcpEventDelegate(function(text) heard[#heard + 1] = text end), twice)
  d('a')
  d = System.Delegate.Remove(d, twice)
  d('b')
  c:eq(table.concat(heard, ' '), 'a aa b', 'Delegate.Combine and Remove')

  c:eq(System.String.Format('{0} of {1}, {0}', 'ace', 'spades'), 'ace of spades, ace', 'String.Format')
  c:raises('no argument for {1}', 'String.Format without the argument', System.String.Format, '{0}{1}', 'a')
  c:eq(System.String.Join('/', System.String.Split('a b  c')), 'a/b//c', 'String.Split and Join')
  c:that(System.String.IsNullOrEmpty(nil) and System.String.IsNullOrEmpty('') and not System.String.IsNullOrEmpty('x'),
         'String.IsNullOrEmpty')
  return c:result()
end

function L.Null()
  local c = Check.new()
  local live = engine.GameObject.New('kept')
  local doomed = engine.GameObject.New('doomed')
  c:that(live ~= System.Null and not System.IsNull(live), 'a live object is not null')
  engine.Object.DestroyImmediate(doomed)
  c:that(doomed == System.Null and System.IsNull(doomed) and IsNull(doomed), 'a destroyed object is null')
  c:that(System.IsNull(nil) and System.IsNull(System.Null), 'nil and the marker are null')
  c:eq(tostring(System.Null), 'null', 'the marker as text')
  return c:result()
end

return L
