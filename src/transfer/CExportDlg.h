#pragma once

#include "transfer/ExportFiles.h"

#include <QDialog>

#include <functional>
#include <optional>

class CUserPrompts;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Opens Mark Topics over the journal's topic file: the new filter text on OK, none on Cancel.
using MarkTopicsFn = std::function<std::optional<QString>(QWidget* parent, const QString& topicFilePath)>;

// "Export your journal": which days, which topics and which kind of files an export writes.
class CExportDlg : public QDialog
{
    Q_OBJECT

public:
    // Without topic filtering (no filter in the program) the topic choices stay disabled.
    CExportDlg(CUserPrompts& prompts, bool topicFiltering, MarkTopicsFn markTopics, QWidget* parent = nullptr);

    void SetTopicFilePath(const QString& path) { m_topicFilePath = path; }
    // The choices; the dates are set by a successful OK in range mode.
    ExportOptions Options() const { return m_options; }

    QAbstractButton* RangeButton(ExportOptions::Range range) const;
    QAbstractButton* TopicsButton(ExportOptions::Topics topics) const;
    QAbstractButton* FormatButton(ExportOptions::Format format) const;
    QLineEdit* StartEdit() const { return m_start; }
    QLineEdit* EndEdit() const { return m_end; }
    QLabel* StartLabel() const { return m_startLabel; }
    QLabel* EndLabel() const { return m_endLabel; }
    QLineEdit* TopicFilterEdit() const { return m_filter; }
    QPushButton* TopicListButton() const { return m_topicList; }
    QCheckBox* TopicNamesBox() const { return m_topicNames; }

public slots:
    void accept() override;

private:
    void UpdateStates();
    void OnTopicList();
    ExportOptions Gather() const;

    CUserPrompts& m_prompts;
    bool m_topicFiltering;
    MarkTopicsFn m_markTopics;
    QString m_topicFilePath;
    ExportOptions m_options;
    QButtonGroup* m_range;
    QButtonGroup* m_topics;
    QButtonGroup* m_format;
    QLabel* m_startLabel;
    QLineEdit* m_start;
    QLabel* m_endLabel;
    QLineEdit* m_end;
    QLineEdit* m_filter;
    QPushButton* m_topicList;
    QCheckBox* m_topicNames;
};
