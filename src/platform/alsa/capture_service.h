#pragma once
// The capture service: its captures and the core they share. Its callers'
// side (capture_requests.cpp) asks and waits; its worker (capture_worker.cpp)
// makes every device call.
#include <mutex>
#include <vector>

#include "capture_entry.h"
#include "device_service.h"

namespace kelvra::platform::alsa {

class CaptureService {
public:
    DeviceService core;
    std::vector<Capture> entries;  // every capture whose device the worker has yet to close

    // The worker's life (capture_worker.cpp).
    void work(std::unique_lock<std::mutex>& lock, Worker& worker);

    // What a worker started for the capture runs.
    struct Body {
        CaptureService* service;
        void operator()(std::unique_lock<std::mutex>& lock, Worker& worker) const { service->work(lock, worker); }
    };

private:
    bool close_next(std::unique_lock<std::mutex>& lock, Worker& worker);
    bool open_next(std::unique_lock<std::mutex>& lock, Worker& worker);
    bool serve(std::unique_lock<std::mutex>& lock, Worker& worker, const Capture& entry);
    template <typename Call>
    void call(std::unique_lock<std::mutex>& lock, Worker& worker, CaptureEntry& entry, Call call, bool opening = false);
    bool reading() const;
};

}  // namespace kelvra::platform::alsa
