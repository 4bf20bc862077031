#pragma once

// The one way a part that other threads call stops. Every call from outside passes the gate
// (a Pass held for the length of the call); Stop closes it, so no new call passes and the
// part's own waiters can see that they are to give up; Join returns once every call that had
// passed before has left. A call of the joining thread itself is not waited for, so a part
// may be stopped and joined from within one of its own calls (an event handler that ends its
// subscription) without waiting for itself.
//
// A part uses it this way: each entry point begins with `CStopGate::Pass pass(m_gate); if
// (!pass) return <refused>;`; its Stop calls m_gate.Stop() and then wakes its waiters (under
// their own lock, so none misses it); its Join calls m_gate.Join() and then joins its thread.
// A gate once stopped stays stopped.

#include <atomic>
#include <cstddef>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class CStopGate {
public:
    // One call through the gate; false when the gate was stopped before it came.
    class Pass {
    public:
        explicit Pass(CStopGate& gate) : m_gate(gate), m_bPassed(gate.Enter()) {}
        ~Pass() {
            if (m_bPassed) m_gate.Leave();
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        explicit operator bool() const { return m_bPassed; }

    private:
        CStopGate& m_gate;
        const bool m_bPassed;
    };

    CStopGate() = default;
    CStopGate(const CStopGate&) = delete;
    CStopGate& operator=(const CStopGate&) = delete;

    // Lets no new call pass. True for the call that closed the gate, false when it was closed.
    bool Stop();
    // Whether Stop has begun; any thread, without a lock.
    bool IsStopped() const { return m_bStopped.load(); }
    // Waits until no call that passed is still inside, but the caller's own. Before Stop it
    // waits for the calls inside now, which may be followed by more.
    void Join();
    // How many calls are inside now (for tests).
    size_t Inside() const;

private:
    bool Enter();
    void Leave();

    mutable std::mutex m_mutex;
    std::condition_variable m_left;
    std::atomic<bool> m_bStopped{false};
    // The thread of every call inside, once per call (a call within a call counts twice).
    std::vector<std::thread::id> m_inside;
};
