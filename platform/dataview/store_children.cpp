// Drop-down children: the store of each column with a drop-down view, made when first asked for
// and filled from the parent's transaction until the caller takes its rows over.
#include "platform/dataview/store_detail.h"

#include "platform/db/transaction.h"

namespace platform::dataview {

DataStore *DataStore::child(const QString &col)
{
    DataStore *store = makeChild(col);
    if (store) {
        // Whoever asks is about to use the rows; the parent's listeners are not told, so that a
        // view building the column's editor is not re-entered by its own request.
        const QSignalBlocker quiet(this);
        fillChild(*store, false);
    }
    return store;
}

DataStore *DataStore::makeChild(const QString &col)
{
    const int c = column(col);
    if (c == 0)
        return nullptr;
    const QString key = columnName(c);
    if (auto it = m_children.find(key); it != m_children.end())
        return it->second.get();
    const QString view = m_def->columns[c - 1].attrs.get(QStringLiteral("dddw.name"));
    if (view.isEmpty())
        return nullptr;
    auto store = std::make_unique<DataStore>();
    if (store->setDataObject(view) != 1) {
        m_lastError = store->lastError();
        return nullptr;
    }
    store->m_parent = this;
    store->setTransaction(m_tr);
    // What a drop-down column shows comes from its child: the parent's listeners hear of it.
    connect(store.get(), &DataStore::changed, this, [this, key] {
        emit childChanged(key);
        emit changed();
    });
    DataStore *raw = store.get();
    m_children.emplace(key, std::move(store));
    return raw;
}

const DataStore *DataStore::loadedChild(const QString &col) const
{
    const int c = column(col);
    if (c == 0)
        return nullptr;
    const auto it = m_children.find(columnName(c));
    return it == m_children.end() ? nullptr : it->second.get();
}

long DataStore::retrieveChild(const QString &col, const QVariantList &arguments)
{
    DataStore *store = makeChild(col);
    if (!store)
        return -1;
    return store->retrieve(arguments);
}

// A child whose view takes arguments waits for the caller to give them; one without follows the
// parent: filled once when first possible, and again at each retrieval of the parent (again).
void DataStore::fillChild(DataStore &child, bool again)
{
    if (child.m_callerRows || !child.m_def || !child.m_def->arguments.isEmpty() || (child.m_filled && !again)
        || !m_tr || !m_tr->isConnected() || child.m_def->select().isEmpty())
        return;
    child.m_parentFilling = true;
    child.retrieve();
    child.m_parentFilling = false;
}

} // namespace platform::dataview
