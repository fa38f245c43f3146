#include "tree/storewalk.h"

#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"
#include "frontend.h"
#include "tree/baseitem.h"
#include "tree/siblingorder.h"
#include "values_v1_0.h"

#include <QCollator>
#include <QMessageBox>

namespace {

void showWalkFailure(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.exec();
}

} // namespace

bool fillFromStore(BaseItem *builder, const QByteArray &prefix, ChildOrder order, const QString &errorTitle,
                   const QString &errorText, const std::function<void(const QByteArray &key, quint64 id)> &create)
{
    const SyncFrontend *store = builder->context->frontend;
    const bool walked = runReportingExceptions(
        [&] {
            store->forEachWithPrefix(prefix, [&](int, const QByteArray &key, spec::Value *value) {
                auto *reference = dynamic_cast<spec::v1_0::anon_value::value_ObjectRef *>(value);
                if (!reference)
                    throw FrontendException(QStringLiteral("invalid value type requested"));
                create(key, quint64(reference->id));
            });
            if (order == ChildOrder::ByLabel)
                sortChildrenByLabel(builder, *builder->context->collator);
            else
                sortChildrenInOrder(builder);
        },
        [&](const QString &message) { showWalkFailure(errorTitle, errorText + message); });
    if (!walked)
        markChildrenUnsorted(builder);
    return walked;
}
