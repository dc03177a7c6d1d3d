-- Run by ardour7-lua from ardour_check.sh: KELVO on a stereo track of a headless session.
local function check(ok, what)
  if not ok then error("check failed: " .. what) end
end

ARDOUR.config():set_hide_dummy_backend(false)
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(os.getenv("HOME") .. "/session", "session", 48000)
check(s ~= nil, "session created")

local track = s:new_audio_track(1, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local proc = ARDOUR.LuaAPI.new_plugin(s, "KELVO", ARDOUR.PluginType.VST3, "")
check(not proc:isnil(), "plug-in instantiated")
check(track:add_processor_by_index(proc, 0, nil, true) == 0, "plug-in added to the track")

local plug = proc:to_insert():plugin(0)
check(plug:name() == "KELVO", "plug-in name")
local names = {}
for i = 0, plug:parameter_count() - 1 do names[#names + 1] = plug:parameter_label(i) end
print("parameters: " .. table.concat(names, ", "))
check(names[2] == "Mix" and names[13] == "Swap L<>R", "parameter titles")

check(ARDOUR.LuaAPI.set_processor_param(proc, 1, 40), "Mix set")
ARDOUR.LuaAPI.usleep(300000) -- the engine processes blocks meanwhile
local mix = ARDOUR.LuaAPI.get_processor_param(proc, 1, true)
print("Mix: " .. mix)
check(math.abs(mix - 40) < 1e-6, "Mix reads back 40")
print("latency: " .. proc:signal_latency())
check(proc:signal_latency() == 1024, "latency 1024 at 48 kHz")
check(AudioEngine:running(), "engine running")
print("PASS: Ardour ran KELVO on a track")
