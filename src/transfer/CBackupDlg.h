#pragma once

#include "transfer/BackupMenuActions.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QRadioButton;
class QSettings;

// "Backup Current Journal": a normal compressed backup or a disk-spanning one with its part size in MiB (100,
// 700 for a CD, 4095 the most a FAT32 file holds, or any typed whole number from 1).
class CBackupDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CBackupDlg(const BackupChoice& initial, QWidget* parent = nullptr);

    BackupChoice Choice() const;
    QRadioButton* NormalButton() const { return m_normal; }
    QRadioButton* SpanningButton() const { return m_spanning; }
    QComboBox* PartSizeBox() const { return m_partSize; }

private:
    QRadioButton* m_normal;
    QRadioButton* m_spanning;
    QComboBox* m_partSize;
};

// CBackupDialogs as the real dialog. The part size is kept as the integer "Backup"\"PartSizeMiB" of the settings
// that settings gives (none: not kept).
class QtBackupDialogs : public CBackupDialogs
{
public:
    explicit QtBackupDialogs(QWidget* owner = nullptr) : m_owner(owner) {}
    void SetOwner(QWidget* owner) { m_owner = owner; }
    void SetSettings(std::function<QSettings*()> settings) { m_settings = std::move(settings); }

    std::optional<BackupChoice> ChooseBackup(const std::optional<BackupChoice>& last) override;

private:
    QWidget* m_owner;
    std::function<QSettings*()> m_settings;
};
