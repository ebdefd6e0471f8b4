-- Headless Ardour 7 check for a VST3 or LV2 instrument. Driven by run.sh via env vars:
--   AC_PHASE=create|reopen  AC_DIR=<session dir>  AC_NAME=<session name>
--   AC_PLUGIN=<plugin name>  AC_TYPE=VST3|LV2  AC_PARAM=<parameter label>  AC_VALUE=<value>
--   AC_PARAM_IRI=<the parameter's name in the LV2's turtle>
--   AC_EXPORT_SECS=<seconds to export in phase reopen>
-- Prints lines starting with "RESULT " that run.sh greps.
local phase  = os.getenv("AC_PHASE")
local dir    = os.getenv("AC_DIR")
local name   = os.getenv("AC_NAME")
local pname  = os.getenv("AC_PLUGIN")
local param  = os.getenv("AC_PARAM")
local value  = tonumber(os.getenv("AC_VALUE"))
local secs   = tonumber(os.getenv("AC_EXPORT_SECS") or "4")
local ptype  = os.getenv("AC_TYPE") or "VST3"
local iri    = os.getenv("AC_PARAM_IRI")

local function fail(msg) print("RESULT FAIL " .. msg); os.exit(1) end

AudioEngine:set_backend("None (Dummy)", "", "")

-- nth-parameter index of a plugin's input control, found by its label
local function find_param(proc, label)
  local plug = proc:to_insert():plugin(0)
  for n = 0, plug:parameter_count() - 1 do
    local id, ok = plug:nth_parameter(n, true)
    if plug:parameter_is_input(id) and plug:parameter_label(id) == label then return n end
  end
  return nil
end

-- An LV2 plug-in of JUCE's has no control ports for its parameters: they are properties, which
-- Ardour makes into automation controls named "property-" and the property's URI.
local function find_property(proc, suffix)
  local a = proc:to_automatable()
  for p in a:all_automatable_params():iter() do
    local c = a:automation_control(p, false)
    if not c:isnil() and c:name():sub(-#suffix - 1) == ":" .. suffix then return c end
  end
  return nil
end

local function set_param(proc, label, suffix, v)
  if ptype == "LV2" then
    local c = find_property(proc, suffix)
    if not c then fail("property '" .. suffix .. "' not found") end
    c:set_value(v, PBD.GroupControlDisposition.NoGroup)
    ARDOUR.LuaAPI.usleep(300000) -- let a few audio blocks carry it to the plug-in
    return c:get_value()
  end
  local n = find_param(proc, label)
  if not n then fail("parameter '" .. label .. "' not found") end
  if not ARDOUR.LuaAPI.set_processor_param(proc, n, v) then fail("set_processor_param") end
  ARDOUR.LuaAPI.usleep(300000) -- let a few audio blocks run
  return ARDOUR.LuaAPI.get_processor_param(proc, n, true)
end

if phase == "create" then
  -- create the session first: the PluginManager is only set up once the engine runs
  local s = create_session(dir, name, 48000)
  if not s then fail("create_session") end
  local pi = ARDOUR.LuaAPI.new_plugin_info(pname, ptype == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3)
  if pi:isnil() then fail("plugin '" .. pname .. "' not known to Ardour's PluginManager") end
  print("RESULT OK scan " .. pi.name .. " type=" .. ptype .. " uid=" .. pi.unique_id)
  local tl = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
      ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, pi, nil, nil, 1, "Synth",
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  if tl:size() ~= 1 then fail("new_midi_track") end
  local tr = tl:front()
  local proc = tr:nth_plugin(0)
  if proc:isnil() or proc:display_name() ~= pname then fail("instrument not on track") end
  local v = set_param(proc, param, iri, value)
  print(string.format("RESULT OK set %s=%.4f (%s)", param, v, ptype))
  Session:save_state("", false, false, false, false, false)
  close_session()
  print("RESULT OK saved")

elseif phase == "reopen" then
  local s = load_session(dir, name)
  if not s then fail("load_session") end
  local tr = Session:route_by_name("Synth")
  if tr:isnil() then fail("track missing after reload") end
  local proc = tr:nth_plugin(0)
  if proc:isnil() then fail("instrument missing after reload") end
  ARDOUR.LuaAPI.usleep(300000) -- plug-in applies restored state at its next block
  if ptype == "LV2" then
    -- Ardour learns nothing of the restored values; run.sh reads them from the plug-in's own
    -- state, saved again after a second parameter moves, so that the save is the reopened one's.
    set_param(proc, "Reverb Mix", "Reverb_20Mix", 0.3)
    Session:save_state("", false, false, false, false, false)
    print("RESULT OK moved Reverb Mix=0.3 and saved")
  else
    local n = find_param(proc, param)
    local v = ARDOUR.LuaAPI.get_processor_param(proc, n, true)
    print(string.format("RESULT %s readback %s=%.4f (want %.4f)", math.abs(v - value) < 1e-3 and "OK" or "FAIL_READBACK", param, v, value))
  end

  -- Step 3: hold one note while exporting. A Lua DSP processor placed before the
  -- instrument sends note-on when the export starts rolling (stand-in for a MIDI
  -- region: Ardour 7.3's Lua has no binding to create one).
  -- (holdnote.lua must be installed in $HOME/.config/ardour7/scripts/; run.sh does that)
  local hold = ARDOUR.LuaAPI.new_luaproc(Session, "ardour-check hold note")
  if hold:isnil() then fail("could not build hold-note Lua processor") end
  if tr:add_processor_by_index(hold, 0, nil, true) ~= 0 then fail("add hold-note processor") end
  local sr = Session:nominal_sample_rate()
  local ex = Session:simple_export()
  ex:set_name("vcheck")
  ex:set_folder(dir .. "/export")
  ex:set_range(0, math.floor(secs * sr))
  -- 32-bit float WAV so NaN/Inf would survive into the file (float.preset, installed by run.sh)
  ex:set_preset("6b1e0c55-3c1a-4c55-9f0e-a7d0c4ec0001")
  local ok = ex:run_export()
  print("RESULT " .. (ok and "OK" or "FAIL_EXPORT") .. " export run_export=" .. tostring(ok))
  close_session()
end
