// OptionEdit: the editor of a property that is one choice of an enumeration
// or unset (the sex of a person): a check box that tells whether the value
// is set, and a combo box of the enumeration's labels, enabled only while
// the box is checked. Every change goes straight into the store's value and
// is announced by `edited`, which the form answers by marking itself unsaved.
//
// The value holds 0 for unset, else the chosen entry's position + 1. The
// editor creates the value when it is built (an unset one) and writes
// nothing while it shows the stored state.
#pragma once

#include <QByteArray>
#include <QWidget>

struct EditorContext;
class QCheckBox;
class QComboBox;

namespace spec {
struct DeclType;
namespace v1_0 {
namespace anon_value {
class value_PersonSex;
} // namespace anon_value
} // namespace v1_0
} // namespace spec

class OptionEdit : public QWidget
{
    Q_OBJECT

public:
    // Throws FrontendException "invalid value type requested" when the value
    // under `key` is of another class, and Exception "something very strange
    // happened" when the store yields none although asked to create it.
    OptionEdit(EditorContext *context, const QByteArray &key, const spec::DeclType *type, QWidget *parent);

signals:
    // Emitted after every write into the store.
    void edited();

private slots:
    void checkboxChanged(int state);
    void comboChanged(int index);

private:
    // Returns the stored value, null when it is gone.
    spec::v1_0::anon_value::value_PersonSex *storedValue(bool create);
    void report(const QString &message);

    EditorContext *context;
    QByteArray key;
    QComboBox *comboBox;
    QCheckBox *checkBox;
};
