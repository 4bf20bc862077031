#pragma once

// The page log window as its view model sees it. The model changes its rows only between a
// Begin and its End call, so that an item model can tell its views before and after. Every
// call is made on the window thread, except Post, which any thread may call.

#include <cstddef>
#include <functional>
#include <string>

class IPageLogWindowView {
public:
    virtual ~IPageLogWindowView() = default;

    // Runs call on the window thread later; a call that has not run when the window goes is
    // dropped.
    virtual void Post(std::function<void()> call) = 0;
    // Every row is replaced (a new filter, its first page).
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    // count rows come in at first: at 0 the newest on top, at the end the next page.
    virtual void BeginInsert(size_t first, size_t count) = 0;
    virtual void EndInsert() = 0;
    // The story of the row asked for is there (CPageLogView::Story).
    virtual void StoryChanged() = 0;
    // A query failed: text says why (data, shown as it is); empty when the next one worked.
    virtual void ShowFailure(const std::string& text) = 0;
};
