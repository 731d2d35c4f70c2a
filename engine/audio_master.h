#pragma once
// The engine's scheduler. It owns the engine clock, cuts each host block into
// stretches that never cross a sample-block boundary, runs the modules of its
// run list in sort order, and is where editor work enters the audio thread.
// Block size and sample rate live here, one pair per engine, so that several
// plug-in instances can run engines in one process.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "document/coalescing_mailbox.h"
#include "document/file_library.h"
#include "engine/dsp_msg_target.h"
#include "engine/editor_news_retry.h"
#include "engine/error_queue.h"
#include "engine/event_list.h"
#include "engine/event_processor.h"
#include "engine/lookup_table.h"
#include "engine/samp_block.h"
#include "engine/time_info.h"
#include "engine/ui_to_dsp_que.h"

namespace tf {

class ug_base;
class ug_container;

class TfAudioMaster : public EventProcessor {
public:
    static constexpr int notify_ring_size = 80;
    // Letters for notifications and messages that found their queue full
    // (one per module and code, or per handle and tag).
    static constexpr std::size_t mailbox_slots = 256;

    // `errors`: where ReportError queues texts; the master's own queue when null.
    explicit TfAudioMaster(ErrorQueue* errors = nullptr);
    ~TfAudioMaster() override;
    TfAudioMaster(const TfAudioMaster&) = delete;
    TfAudioMaster& operator=(const TfAudioMaster&) = delete;

    // Engine-wide values; change them only while no graph exists. The block
    // size derives from the host's (a host block of 0 or less counts as 1).
    void SetBlockSize(int host_block_size);
    void SetSampleRate(float rate) { sample_rate = rate; }
    int block_size = 0;
    float sample_rate = 44100.0f;

    // Opens the graph under `root` and resets the clock. Build thread.
    void Start(ug_container* root);
    // Renders n samples; with n = 0 only takes the queued work. Audio thread only.
    void Process(int sample_frames);

    // The run list, ordered by sort_order (highest first). Audio thread.
    void Activate(ug_base* module);
    void Deactivate(ug_base* module);
    // A module of the run list that has not yet run this stretch starts it
    // at time t instead (t within the stretch): a voice resumed at its note
    // computes nothing for the samples before it, so its state at the note
    // does not depend on where the stretch began.
    void StartLate(ug_base* module, std::uint32_t t);
    void AddEvent(ug_base* module, ug_event* e, bool wake);
    // A record from the pool, or null when none is free (counted by the pool).
    ug_event* AllocateEvent(bool bulk = false) { return pool_.Allocate(bulk); }
    void ReleaseEvent(ug_event* e) { pool_.Release(e); }
    EventPool& event_pool() { return pool_; }

    // Host musical time at the current stretch, or null when the host gives none.
    const EngineTimeInfo* GetTimeInfo(std::int32_t filter);
    void SetHostTimeSource(HostTimeSource source, void* context) {
        time_source_ = source;
        time_source_context_ = context;
    }

    // Any thread: asks the engine to stop; the application polls stop_requested.
    void RequestStop();
    bool StopRequested() const { return stop_requested.load(std::memory_order_acquire); }
    void SetEngineRunning(bool running) { engine_running.store(running, std::memory_order_release); }

    // Editor thread: reaches a module's OnUiNotify (the notify ring). Never
    // waits: when the ring is full, a notification that states a value is
    // kept as the latest of its module and code (coalescing_mailbox), and an
    // event-like one (a key going down or up) pushes out the oldest entry,
    // which is counted.
    void PostUiNotify(ug_base* module, int code, std::int32_t value);
    // Any thread: notifications lost to a full ring so far.
    std::uint32_t NotificationsDropped() const { return notifications_dropped_.load(std::memory_order_relaxed); }
    // Editor thread (through the queue): a latest-wins message that found the
    // queue full waits here; the drain hands it over once it has read the
    // queue as far as it had been written (`after`, its published total).
    bool SetAsideMessage(std::int32_t handle, std::int32_t tag, std::span<const std::uint8_t> payload,
                         std::uint64_t after);
    bool HoldsSetAsideMessage(std::int32_t handle, std::int32_t tag) const;
    // Sets work_queued and pending (engine running) or drains at once.
    void RequestDrain();
    // Reads the editor-to-engine message queue; the queue itself is plugged in
    // by whoever owns it (called with the master after the notify ring drains).
    void SetMessageDrain(std::function<void(TfAudioMaster&)> drain) { message_drain_ = std::move(drain); }
    // Hands every message of the master's queue to its target (the reading
    // thread: audio while running, the sender while stopped), then runs the
    // plugged-in drain. Returns the messages delivered from the queue.
    int DrainMessages();
    // The editor-to-engine queue. Editor thread writes, the drain reads.
    ui_to_dsp_que& message_queue() { return message_queue_; }
    // The engine-to-editor queue the application owns; null when none is
    // plugged in (engine-side senders then send nothing). Build time.
    void SetUiQueue(lock_free_fifo* queue) { ui_queue_ = queue; }
    lock_free_fifo* ui_queue() const { return ui_queue_; }
    // Called at the start of a block when app_callback_due is set.
    void SetBlockCallback(std::function<void()> callback) { block_callback_ = std::move(callback); }
    void RequestBlockCallback();
    // Senders that may find the engine-to-editor queue full; added and
    // removed while no block runs.
    void AddEditorNewsRetry(EditorNewsRetry* sender);
    void RemoveEditorNewsRetry(EditorNewsRetry* sender);
    // Audio thread: every sender added is called at the start of the next block.
    void RequestEditorNewsRetry() { editor_news_retry_due_ = true; }

    // The handle map.
    void RegisterTarget(dsp_msg_target* target, std::int32_t handle);
    dsp_msg_target* FindTarget(std::int32_t handle) const;
    // Forgets the target's registration (a module being destroyed), so that
    // a later message to its handle finds nothing instead of a freed module.
    void UnregisterTarget(const dsp_msg_target* target);

    // Errors from modules, drained by the editor side.
    ErrorQueue& errors() { return *errors_; }
    std::size_t DrainErrors(const std::function<void(const std::string&)>& sink) { return errors_->Drain(sink); }

    // The named lookup tables the modules share. The owner (the application)
    // plugs in its store before the graph opens; a master standing alone
    // uses one of its own. Build time.
    void SetLookupTables(LookupTableStore* store) { lookup_tables_ = store; }
    LookupTableStore& lookup_tables() { return lookup_tables_ ? *lookup_tables_ : own_lookup_tables_; }

    // The files modules open by name. The owner (the application) plugs in
    // its library before the graph opens; a master standing alone opens
    // files relative to the working folder. Build time.
    void SetFileLibrary(FileLibrary* files) { files_ = files; }
    FileLibrary& files() { return files_ ? *files_ : own_files_; }
    // A seed for a module's own random sequence: the n-th seed an engine
    // hands out is the same in every engine, so a patch plays the same
    // sequences however the host cuts its calls. The first is 0. Build
    // thread, or the audio thread as voices open.
    std::uint32_t NextRandomSeed() { return random_seeds_++ * 0x9E3779B9u; }
    // A zero block an unconnected audio input reads.
    USampBlock* silent_block() const { return silence_.get(); }
    // Modules currently in the run list, first to last.
    std::size_t RunListSize() const;
    EventProcessor* run_list_first() const { return run_list; }

    std::uint32_t now = 0;
    std::uint32_t block_start = 0;
    std::uint32_t run_end = 0;
    std::uint32_t host_block_start = 0;
    std::atomic<bool> pending{false};
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> work_queued{false};
    std::atomic<bool> app_callback_due{false};
    bool shutting_down = false;
    std::atomic<bool> engine_running{false};
    bool deliver_when_stopped = true;
    EventProcessor* run_list = nullptr;
    EventProcessor* current = nullptr;
    EngineTimeInfo time_info{};
    ug_base* insert_hint = nullptr;

private:
    void Drain();
    void DeliverNotifications();
    static void AlignClock(ug_base* module, std::uint32_t t);

    struct NotifyEntry {
        ug_base* module = nullptr;
        int code = 0;
        std::int32_t value = 0;
    };
    std::array<NotifyEntry, notify_ring_size> ring_{};
    std::atomic<int> ring_read_{0};
    std::atomic<int> ring_write_{0};
    std::uint64_t ring_posted_ = 0;  // entries the editor wrote (its own)
    std::uint64_t ring_taken_ = 0;   // entries the audio thread took (its own)
    coalescing_mailbox notify_mailbox_{mailbox_slots};
    coalescing_mailbox message_mailbox_{mailbox_slots};
    std::atomic<std::uint32_t> notifications_dropped_{0};

    ui_to_dsp_que message_queue_{*this};
    lock_free_fifo* ui_queue_ = nullptr;
    bool draining_ = false;
    EventPool pool_;
    std::map<std::int32_t, dsp_msg_target*> handles_;
    std::unique_ptr<ErrorQueue> own_errors_;
    ErrorQueue* errors_;
    std::unique_ptr<USampBlock> silence_;
    HostTimeSource time_source_ = nullptr;
    void* time_source_context_ = nullptr;
    std::function<void(TfAudioMaster&)> message_drain_;
    std::function<void()> block_callback_;
    std::vector<EditorNewsRetry*> editor_news_senders_;
    bool editor_news_retry_due_ = false;
    LookupTableStore* lookup_tables_ = nullptr;
    LookupTableStore own_lookup_tables_;
    FileLibrary* files_ = nullptr;
    std::uint32_t random_seeds_ = 0;
    FileLibrary own_files_;
};

}  // namespace tf
