#pragma once
// The sound that plays when a host frees the module, taken care of from the
// module entry.

namespace kelvra::platform {

// Notes a request to the player: only a sound asked for since the last stop
// may still play, and only then has an unload anything to stop.
void note_sound_request(bool plays);

// Has the current sound stopped once the module is gone. The stop cannot
// run in the entry itself: the player's thread needs the loader lock to
// finish, which the entry holds while it waits for that thread.
void stop_sound_after_unload();

}  // namespace kelvra::platform
