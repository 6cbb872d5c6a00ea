#pragma once

#include <QObject>

#include <memory>

// Owns a QObject and lets it go with deleteLater() instead of delete. A coroutine that awaits an object's
// signal resumes inside that signal's delivery: if it then finishes (or throws) and destroys the object
// directly, Qt returns into the code of an object that is gone. Every network reply, timer and job a
// coroutine awaits is held this way.
struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

template <typename T> using LaterPtr = std::unique_ptr<T, DeleteLater>;
