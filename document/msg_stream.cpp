/*
 * Turns message values into little-endian bytes and carries them through a lock_free_fifo. The
 * output stream stages each byte at its own cursor and copies up to 48 payload bytes after the
 * header. Send then publishes the staged bytes, has the queue set the message aside, or drops it;
 * the destructor sends when Send was not called. The input stream pulls bytes from the queue,
 * reading 0 and setting underrun when it runs dry. Process-wide atomic counters record writer
 * waits and drops.
 */
#include "document/msg_stream.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

#include "document/code_page.h"
#include "document/fixed_text.h"

namespace tf {

namespace {
// Copies the value's bytes and reverses them only on a big-endian host, so the stream is least
// significant byte first everywhere; int 1 goes out as 01 00 00 00.
template <class T>
void write_le(my_output_stream& s, T v) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    s.Write(bytes, sizeof(T));
}
// The mirror of write_le: the value is built from whatever Read stored, so a queue that ran dry
// yields zero bytes here.
template <class T>
T read_le(my_input_stream& s) {
    std::uint8_t bytes[sizeof(T)];
    s.Read(bytes, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
}
}  // namespace

void my_output_stream::write_int(std::int32_t v) { write_le(*this, v); }
void my_output_stream::write_float(float v) { write_le(*this, v); }
void my_output_stream::write_short(std::int16_t v) { write_le(*this, v); }

void my_output_stream::write_text(std::string_view text) {
    // The count includes the terminating zero unit: "ab" writes 3, then 'a', 'b' and 0 as UTF-16,
    // 10 bytes in all.
    write_int(static_cast<std::int32_t>(text.size() + 1));
    for (char c : text) write_le(*this, static_cast<std::uint16_t>(cp1252_to_utf16(c)));
    write_le(*this, std::uint16_t{0});
}

std::int32_t my_input_stream::read_int() { return read_le<std::int32_t>(*this); }
float my_input_stream::read_float() { return read_le<float>(*this); }
std::int16_t my_input_stream::read_short() { return read_le<std::int16_t>(*this); }
std::uint8_t my_input_stream::read_byte() {
    std::uint8_t b = 0;
    Read(&b, 1);
    return b;
}

std::string my_input_stream::read_text() {
    const std::int32_t count = read_int();
    // The largest queue holds 10000 bytes; a longer text is not a text.
    if (count <= 0 || count > 5000) {
        // Nothing after the count is read, so a reader that goes on is misaligned; damaged tells
        // it to stop.
        damaged = true;
        return {};
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(count - 1));
    // All count units are read, but the last one, the terminator, is not kept: count 3 keeps units
    // 0 and 1.
    for (std::int32_t i = 0; i < count; ++i) {
        const auto unit = static_cast<char16_t>(read_le<std::uint16_t>(*this));
        if (i + 1 < count) text.push_back(utf16_unit_to_cp1252(unit));
    }
    return text;
}

void my_input_stream::read_text(std::string& out) {
    // clear keeps the capacity, which is the room this overload fills without allocating.
    out.clear();
    const std::int32_t count = read_int();
    if (count <= 0 || count > 5000) {
        damaged = true;
        return;
    }
    bool cut = false;
    // Every unit is consumed even when the text is cut, so the next value starts at the right
    // byte; a cut text is counted once, however many characters it lost.
    for (std::int32_t i = 0; i < count; ++i) {
        const auto unit = static_cast<char16_t>(read_le<std::uint16_t>(*this));
        if (i + 1 == count) break;
        if (out.size() < out.capacity()) out.push_back(utf16_unit_to_cp1252(unit));
        else cut = true;
    }
    if (cut) texts_cut().fetch_add(1, std::memory_order_relaxed);
}

namespace {
// Relaxed order is enough: these are counts only and guard no other data.
std::atomic<std::uint64_t> writer_waits{0};
std::atomic<std::uint64_t> writer_drops{0};
}  // namespace

std::uint64_t my_msg_que_output_stream::waits_made() { return writer_waits.load(std::memory_order_relaxed); }
std::uint64_t my_msg_que_output_stream::messages_dropped() { return writer_drops.load(std::memory_order_relaxed); }

// The header goes through Write while header_done_ is still false, so handle and tag stage into
// the queue but are not copied into kept_; its writes draw on the same wait budget.
my_msg_que_output_stream::my_msg_que_output_stream(lock_free_fifo& queue, std::int32_t handle, std::int32_t tag,
                                                   int wait_polls)
    : queue_(queue), cursor_(queue.write_index()), wait_polls_(wait_polls), handle_(handle), tag_(tag) {
    write_int(handle);
    write_int(tag);
    header_done_ = true;
}

my_msg_que_output_stream::my_msg_que_output_stream(lock_free_fifo& queue, std::int32_t handle, std::int32_t tag,
                                                   Delivery delivery)
    : my_msg_que_output_stream(queue, handle, tag, delivery == Delivery::latest_wins ? 0 : editor_wait_polls) {
    delivery_ = delivery;
}

my_msg_que_output_stream::my_msg_que_output_stream(lock_free_fifo& queue, int wait_polls)
    : queue_(queue), cursor_(queue.write_index()), wait_polls_(wait_polls) {}

my_msg_que_output_stream::~my_msg_que_output_stream() {
    if (!sent_) Send();
}

void my_msg_que_output_stream::Write(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // kept_length_ grows for every byte, even past kept_limit, so a length above 48 later marks
    // the payload as too long to set aside.
    if (header_done_) {
        for (std::size_t i = 0; i < count; ++i, ++kept_length_)
            if (kept_length_ < kept_limit) kept_[kept_length_] = p[i];
    }
    // Once no_room_ is set, later bytes are not staged. Each failed stage_byte costs one poll of
    // 100 us; with 10 polls a message sleeps at most about 1 ms.
    for (std::size_t i = 0; i < count && !no_room_; ++i) {
        // The wait is a budget for the whole message, never per byte.
        while (!queue_.stage_byte(cursor_, p[i])) {
            if (wait_polls_ <= 0) {
                no_room_ = true;  // still no room: the whole message goes
                break;
            }
            --wait_polls_;
            writer_waits.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
}

bool my_msg_que_output_stream::Send() {
    // A second call repeats the first result without touching the queue.
    if (sent_) return !dropped_;
    sent_ = true;
    // The set-aside path needs latest-wins delivery, a payload of at most 48 bytes and a SetAside
    // that succeeds; otherwise the message falls through to the drop or publish path below.
    if (delivery_ == Delivery::latest_wins && (no_room_ || queue_.HoldsSetAside(handle_, tag_)) &&
        kept_length_ <= kept_limit &&
        queue_.SetAside(handle_, tag_, std::span<const std::uint8_t>(kept_, kept_length_))) {
        // Staged bytes stay unpublished; the reader takes the letter instead.
        queue_.OnMessageComplete();
        return true;
    }
    if (no_room_) {
        dropped_ = true;
        writer_drops.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Publishing up to cursor_ makes every staged byte visible at once.
    queue_.publish(cursor_);
    queue_.OnMessageComplete();
    return true;
}

void my_msg_que_input_stream::Read(void* bytes, std::size_t count) {
    auto* p = static_cast<std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        // consumed counts only bytes actually taken; a missing byte reads as 0 and sets underrun,
        // and Read never waits.
        if (queue_.read_byte(p[i])) {
            ++consumed;
            continue;
        }
        p[i] = 0;
        underrun = true;
    }
}

}  // namespace tf
