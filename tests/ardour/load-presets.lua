-- SPDX-License-Identifier: GPL-3.0-or-later
-- Run by ardour7-lua: a new session with one stereo track and Tarvik on it; loads each preset
-- named on the command line by its label and saves a snapshot after each (preset-1, preset-2, ...).
-- Arguments: session directory (must not exist), VST3 or LV2, the plug-in's name or URI, labels.
local dir, format, plugin = arg[1], arg[2], arg[3]

local function fail (message)
	print ("FAILED: " .. message)
	os.exit (1)
end

if not create_session (dir, "presets", 48000) then fail ("no session in " .. dir) end

local tracks = Session:new_audio_track (2, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local kind = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local processor = ARDOUR.LuaAPI.new_plugin (Session, plugin, kind, "")
if processor:isnil () then fail ("Ardour does not know the " .. format .. " " .. plugin) end
if track:add_processor_by_index (processor, 0, nil, true) ~= 0 then fail ("could not add the plug-in") end

local tarvik = processor:to_insert ():plugin (0)
for i = 4, #arg do
	local preset = tarvik:preset_by_label (arg[i])
	if not preset then fail ("no preset labelled " .. arg[i]) end
	print ("loading " .. arg[i])
	io.stdout:flush ()
	if not tarvik:load_preset (preset) then fail ("load_preset refused " .. arg[i]) end
	Session:save_state ("preset-" .. (i - 3), false, false, false)
	print ("saved preset-" .. (i - 3))
	io.stdout:flush ()
end

close_session ()
print ("DONE")
