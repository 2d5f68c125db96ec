#pragma once
// Owners for GLib and GIO objects: each is released once, on every way out. Include after
// <gio/gio.h>.
#include <memory>

namespace usr {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFreeChars {
    void operator()(gchar* text) const { g_free(text); }
};
struct GKeyFileFree {
    void operator()(GKeyFile* keys) const { g_key_file_free(keys); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileFree>;
using GCharsPtr = std::unique_ptr<gchar, GFreeChars>;

}  // namespace usr
