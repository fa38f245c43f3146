/*
 * Maps two widgets onto one stored number. The constructor creates the value if needed and shows
 * it before it connects the slots. From then on each slot fetches the value again by its key,
 * writes it and emits edited, and an exception on the way is handed to report.
 */
#include "editors/optionedit.h"

#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"
#include "edition/formerrors.h"
#include "frontend.h"
#include "values_v1_0.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>

using spec::v1_0::anon_value::value_PersonSex;

OptionEdit::OptionEdit(EditorContext *context, const QByteArray &key, const spec::DeclType *type, QWidget *parent)
    : QWidget(parent), context(context), key(key), comboBox(new QComboBox(this)),
      checkBox(new QCheckBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(checkBox);
    layout->addWidget(comboBox);
    layout->addStretch(0);
    // Entries are added in declaration order because the stored number is derived from the index:
    // the entry at index 2 is stored as 3.
    for (quint32 position = 0; position < type->nEnumValues; ++position) {
        const spec::EnumValue &value = type->enumValues[position];
        comboBox->addItem(QString::fromUtf8(value.label ? value.label : value.id));
    }

    value_PersonSex *value = storedValue(true);
    if (!value)
        throw Exception(QStringLiteral("something very strange happened"));
    if (value->sex != 0) {
        checkBox->setChecked(true);
        comboBox->setCurrentIndex(value->sex - 1);
    }
    // An unset value leaves the combo box on its first entry, so checking the box then stores 1.
    comboBox->setEnabled(value->sex != 0);

    // Connected only now, so that showing the stored state writes nothing.
    connect(checkBox, SIGNAL(stateChanged(int)), this, SLOT(checkboxChanged(int)));
    connect(comboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(comboChanged(int)));
}

value_PersonSex *OptionEdit::storedValue(bool create)
{
    SyncFrontend *frontend = context->frontend;
    return frontend->typedValue<value_PersonSex>(key, create);
}

void OptionEdit::report(const QString &message)
{
    reportFormError(context, Q_FUNC_INFO, QStringLiteral("Error editing: "), message);
}

void OptionEdit::checkboxChanged(int state)
{
    runReportingExceptions(
        [&] {
            // Passing false keeps a value that has gone from being created again; the slot then
            // writes nothing and stays silent.
            value_PersonSex *value = storedValue(false);
            if (!value)
                return;
            if (state == Qt::Checked) {
                // A number already stored wins over the entry shown. If the index changes here,
                // comboChanged runs at once, stores the same number and emits edited before this
                // slot does.
                if (value->sex != 0)
                    comboBox->setCurrentIndex(value->sex - 1);
                else
                    value->sex = quint8(comboBox->currentIndex() + 1);
                comboBox->setEnabled(true);
            } else {
                // The combo box keeps its entry while disabled, so checking the box again brings
                // the choice back: 2 becomes 0, then 2 again.
                comboBox->setEnabled(false);
                value->sex = 0;
            }
            emit edited();
        },
        [this](const QString &message) { report(message); });
}

void OptionEdit::comboChanged(int)
{
    runReportingExceptions(
        [&] {
            value_PersonSex *value = storedValue(false);
            if (!value)
                return;
            value->sex = quint8(comboBox->currentIndex() + 1);
            emit edited();
        },
        [this](const QString &message) { report(message); });
}
