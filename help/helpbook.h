#pragma once
// Context help: one help entry per key, both languages, loaded once from the
// embedded text files, and the pointer-enter/leave behaviour of a console's
// help pane. Helper (first-generation console) and AutoturnHelper
// (second-generation console) are the same loader with another folder and
// another key table.

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class QEvent;
class QLabel;
class QWidget;

// One help key: its file name stem and the object names of the controls whose
// pointer-enter shows it (up to three; unused places are null).
struct HelpKey {
    const char *key;
    const char *controls[3];
};

// The four texts of one key. All empty until loaded; the "leave" key's stay
// empty, so showing it blanks the pane.
struct HelpEntry {
    QString zhTitle;
    QString zhBody;
    QString enTitle;
    QString enBody;
};

class HelpBook : public QObject
{
    Q_OBJECT
public:
    // Longest body kept; the rest of a longer file is dropped.
    static constexpr int kMaxBody = 10000;
    // The first key of every table: the pointer has left a watched control.
    static constexpr int kLeave = 0;

    int count() const { return count_; }
    const HelpKey &key(int index) const { return keys_[index]; }
    const HelpEntry &entry(int index) const { return entries_[index]; }
    QString folder() const { return folder_; }

    // Installs `filter` as event filter on every control below `root` that
    // the key table names, and remembers which entry each one shows. Controls
    // the form does not have are skipped.
    void watch(QWidget *root, QObject *filter);

    // The console's event filter calls this with every event it sees: pointer
    // enter on a watched control shows its entry, pointer leave blanks the
    // pane, anything else is left alone. Always false, so the control still
    // gets the event.
    bool showFor(QObject *watched, QEvent *event, QLabel *title, QLabel *body) const;

    // Puts one entry into the pane in the interface's language: Chinese when
    // the language code is exactly "zh", English otherwise.
    void show(int index, QLabel *title, QLabel *body) const;

protected:
    // `context` is the translation context of the load-failure message (the
    // concrete helper's class name).
    HelpBook(const char *context, const QString &folder, const HelpKey *keys, int count);

private:
    bool loadHalf(const QString &path, QString *title, QString *body) const;

    const char *context_;
    QString folder_;
    const HelpKey *keys_;
    int count_;
    QVector<HelpEntry> entries_;
    QHash<const QObject *, int> shownBy_;  // watched control -> entry it shows
};

// Help texts of the first-generation console.
class Helper : public HelpBook
{
    Q_OBJECT
public:
    static constexpr int kKeyCount = 33;
    static const HelpKey kKeys[kKeyCount];
    Helper();
};

// Help texts of the second-generation console.
class AutoturnHelper : public HelpBook
{
    Q_OBJECT
public:
    static constexpr int kKeyCount = 33;
    static const HelpKey kKeys[kKeyCount];
    AutoturnHelper();
};
