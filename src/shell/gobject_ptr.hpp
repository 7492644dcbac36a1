#pragma once

#include <glib-object.h>

#include <memory>

namespace corvane::shell {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// One owner for one GObject reference.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference (for objects borrowed from a signal or a getter).
template <typename T>
GObjectPtr<T> add_ref(T* object) {
  return GObjectPtr<T>(object == nullptr ? nullptr : static_cast<T*>(g_object_ref(object)));
}

}  // namespace corvane::shell
