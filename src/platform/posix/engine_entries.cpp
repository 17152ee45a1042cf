// The engine's one export: the table of its calls for the front. The ten
// calls themselves are local to the engine, so no host or other library
// ever binds to them by name.
#include "engine_entries.h"

#include "../../boundary/guarded_call.h"
#include "../platform.h"

namespace {

void stop_for_unload() {
    kelvra::boundary::guarded([] { kelvra::platform::stop_sound_for_unload(); });
}

const KelvraEngine entries{kelvra::platform::posix::engine_layout,
                           openwav,
                           savewav16,
                           stopplay,
                           Playfile,
                           playmono,
                           playstero,
                           recording,
                           sinewave,
                           data,
                           Recordflie,
                           stop_for_unload};

}  // namespace

extern "C" __attribute__((visibility("default"))) const KelvraEngine* kelvra_engine(void) { return &entries; }
