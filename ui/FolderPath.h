#pragma once
// Folder paths as raw bytes: a child's path, and the one normal form every folder the window
// opens is kept in (the command line's folder and the directory list's alike).
#include <QByteArray>

namespace ui {

// The path of the child `name` of `folder`: folder + name when `folder` ends in '/' (the root
// "/"), else folder + "/" + name; so "" and "/" both give "/name".
QByteArray JoinFolderPath(const QByteArray& folder, const QByteArray& name);

// An absolute path without empty or "." steps and without a trailing '/'; the root is "/".
// A ".." step is resolved by the kernel (realpath), since after a symbolic link it leads where
// the link's target lies, not where cutting the text would; only when the kernel cannot
// resolve the path (it is gone, or too long) are ".." steps cut from the text, never above "/".
QByteArray NormalFolderPath(const QByteArray& absolute);

}  // namespace ui
