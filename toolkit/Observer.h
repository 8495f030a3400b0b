#pragma once
// The observer pattern of the library: subjects tell their attached
// observers about changes through event arguments.

#include "toolkit/TypedVec.h"

#include <mutex>
#include <vector>

namespace vantorel::toolkit {

class Subject;

// The arguments of one notification. The code's meaning is the sender's;
// an observer sets handled to stop Subject::notify(EventArgs*).
class EventArgs {
public:
    explicit EventArgs(int code = 0) : code(code) {}
    virtual ~EventArgs() = default;

    int code;
    bool handled = false;
};

// A changed value: value points at a value of T, changed at what changed.
// The meaning of both pointers is the sender's.
template <class T>
class ChangedEventArgs : public EventArgs {
public:
    ChangedEventArgs(int code, T* value, void* changed) : EventArgs(code), value(value), changed(changed) {}

    T* value;
    void* changed;
};

template <class T>
class TypedEventArgs : public EventArgs {
public:
    explicit TypedEventArgs(const T& payload, int code = 0) : EventArgs(code), payload(payload) {}

    T payload;
};

class Observer {
public:
    virtual ~Observer() = default;
    virtual void update(Subject* source, EventArgs* args) = 0;
};

// Keeps a list of observers it does not own. Exceptions thrown by observers
// are swallowed and the next observer is called.
//
// Attaching and detaching are safe while another thread notifies: the list
// is locked only while it is read or changed, never during an update. An
// observer attached during a notification is called by it when it lands
// behind the current position; one detached during a notification is not
// called any more, and the others are neither skipped nor called twice.
// Detaching does not wait for an update already running on another thread.
class Subject {
public:
    Subject();
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;
    // Empties the list; the observers stay alive.
    virtual ~Subject();

    // Appends the observer (null is ignored; an observer attached twice is
    // notified twice). Silently not added when the list cannot grow.
    virtual void attach(Observer* observer);
    // Removes the first entry of the observer; nothing when it is absent.
    virtual void detach(Observer* observer);
    // Builds EventArgs with the code and notifies every observer; returns
    // the number of observers visited (0 without observers).
    virtual int notify(int code);
    // Calls update on every observer in list order; returns the number of
    // observers visited.
    virtual int notifyAll(EventArgs* args);
    // As notifyAll, but stops after an observer that marked args handled;
    // false when it stopped early.
    virtual bool notify(EventArgs* args);

    uint32_t observerCount() const;

private:
    // The position of one running notification: the index of the entry
    // being visited, moved down when an entry at or before it is detached.
    struct Cursor {
        uint32_t index;
    };

    // The next observer for a cursor that has just finished its entry;
    // false at the end of the list.
    bool advance(Cursor& cursor, Observer*& observer);
    // Visits the observers; false when stopped by a handled args.
    bool visit(EventArgs* args, bool stopWhenHandled, int& visited);

    mutable std::mutex lock_;
    TypedVec<Observer> observers_;
    std::vector<Cursor*> cursors_;
};

} // namespace vantorel::toolkit
