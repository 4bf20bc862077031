#pragma once

// The lines a viewer has received and not shown yet, bounded in bytes as a terminal's
// buffer is: the server's threads push, the window's thread takes everything at once. What
// does not fit is dropped whole line by line and counted; the count shows as a line of its
// own, "... <n> lines dropped", where the lines are missing. Any thread may call.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct ViewerSegment {
    std::string stamp;  // the time stamp of a new line; empty for a continued one
    std::string text;
    bool newLine = true;
};

class CViewerLineQueue {
public:
    // At most maxBytes of text (and stamps) are held between two takes.
    explicit CViewerLineQueue(size_t maxBytes);

    // Queues one segment, or drops it (and the rest of its line) when the queue is full.
    // True for the first segment, queued or dropped, since the last take: the taker is to be
    // woken.
    bool Push(ViewerSegment segment);
    // Everything queued, in order, with the drop lines in the places of the lines dropped.
    std::vector<ViewerSegment> Take();

    // The line that stands for count dropped lines.
    static std::string DroppedLine(size_t count);

private:
    // Puts the line for the lines dropped so far into the queue; m_mutex held.
    void AddDroppedLine(const std::string& stamp);

    const size_t m_maxBytes;
    std::mutex m_mutex;
    std::vector<ViewerSegment> m_queued;  // all below guarded by m_mutex
    size_t m_bytes = 0;
    size_t m_dropped = 0;
    std::string m_droppedStamp;
    // The line that is being received lost a segment: its continuations go too.
    bool m_bDroppingLine = false;
    bool m_bWoken = false;
};
