#pragma once
// The drive box: the mount points of the file systems that hold data, bound to a directory
// list. Choosing a drive opens its mount point in the list; a change of the list's folder
// selects the mount point that holds it.
#include <QByteArray>
#include <QComboBox>
#include <QList>

namespace ui {

class DirectoryListBox;

// The mount points of QStorageInfo::mountedVolumes(), pseudo file systems left out, sorted.
QList<QByteArray> DataMountPoints();

// The longest of `mountPoints` that holds `path`; empty when none does.
QByteArray MountPointOf(const QByteArray& path, const QList<QByteArray>& mountPoints);

class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget* parent = nullptr);

    void setDirList(DirectoryListBox* list);
    QByteArray drive() const;
    // Selects the drive and opens its mount point in the bound list.
    void setDrive(const QByteArray& mountPoint);
    // Selects the drive that holds `path`, and nothing more.
    void selectDriveOf(const QByteArray& path);

private:
    DirectoryListBox* list_ = nullptr;
};

}  // namespace ui
