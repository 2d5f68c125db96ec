/*
 * Fills the box once, at construction, with mount points as raw bytes, and ties it to the list
 * both ways. A user's choice runs through `setDrive` to the list's `setDirectory`, whose
 * `changed()` comes back to `selectDriveOf`. That ends there, as `activated` is not emitted by
 * `setCurrentIndex`.
 */
#include "ui/DriveComboBox.h"

#include "platform/DisplayName.h"
#include "platform/FileSystems.h"
#include "platform/SystemPaths.h"
#include "ui/DirectoryListBox.h"

#include <QStorageInfo>
#include <algorithm>

namespace ui {

QList<QByteArray> DataMountPoints()
{
    QList<QByteArray> points;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || platform::IsPseudoFileSystemType(volume.fileSystemType().toStdString()))
            continue;
        const QByteArray point = platform::PathFromQt(volume.rootPath());
        if (!points.contains(point))
            points.append(point);
    }
    // With "/" present, every absolute path has a drive that holds it.
    if (!points.contains("/"))
        points.append("/");
    std::sort(points.begin(), points.end());
    return points;
}

QByteArray MountPointOf(const QByteArray& path, const QList<QByteArray>& mountPoints)
{
    QByteArray best;
    for (const QByteArray& point : mountPoints) {
        // The added '/' keeps "/mnt/a" from holding "/mnt/ab". The root needs its own test, as
        // "//" would match no normal path.
        const bool holds = point == "/" || path == point || path.startsWith(point + '/');
        if (holds && point.size() > best.size())
            best = point;
    }
    return best;
}

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent)
{
    for (const QByteArray& point : DataMountPoints())
        addItem(platform::PathText(point), point);
    connect(this, &QComboBox::activated, this,
            [this](int index) { setDrive(itemData(index).toByteArray()); });
}

void DriveComboBox::setDirList(DirectoryListBox* list)
{
    list_ = list;
    if (!list_)
        return;
    selectDriveOf(list_->directory());
    connect(list_, &DirectoryListBox::changed, this, [this] { selectDriveOf(list_->directory()); });
}

QByteArray DriveComboBox::drive() const { return currentData().toByteArray(); }

void DriveComboBox::setDrive(const QByteArray& mountPoint)
{
    const int index = findData(mountPoint);
    if (index >= 0)
        setCurrentIndex(index);
    // A mount point the box does not list is still opened; the list's change then selects the
    // drive that holds it.
    if (list_)
        list_->setDirectory(mountPoint);
}

void DriveComboBox::selectDriveOf(const QByteArray& path)
{
    QList<QByteArray> points;
    for (int i = 0; i < count(); ++i)
        points.append(itemData(i).toByteArray());
    const int index = findData(MountPointOf(path, points));
    if (index >= 0)
        setCurrentIndex(index);
}

}  // namespace ui
