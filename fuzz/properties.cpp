// Property texts: describe and modify as the windows' scripts send them, on a compiled-in view or
// on the sample view with rows.
#include "sample_store.h"

#include "platform/dataview/store.h"

using namespace platform::dataview;

namespace {

const char *const views[] = {"d_sfsj", "d_reportsfsj2", "d_listsj", "d_editsfxm", "d_printsj", "d_ggdata"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t choice = in.byte();
    const QByteArray describeBytes = in.piece();
    const QByteArray modifyBytes = in.rest();

    std::unique_ptr<DataStore> store;
    const std::size_t viewCount = sizeof views / sizeof *views;
    if (choice % (viewCount + 1) == viewCount) {
        store = fuzz::sampleStore();
    } else {
        store = std::make_unique<DataStore>();
        fuzz::check(store->setDataObject(QString::fromLatin1(views[choice % (viewCount + 1)])) == 1, "view missing");
        store->insertRow(0);
    }

    for (const QString &text : fuzz::decodings(describeBytes))
        store->describe(text);
    for (const QString &text : fuzz::decodings(modifyBytes)) {
        const QString before = store->describe(QStringLiteral("DataWindow.Column.Count DataWindow.Filter DataWindow.Sort"));
        const QString result = store->modify(text);
        if (!result.isEmpty()) {
            // A refused assignment changes nothing.
            fuzz::check(store->describe(QStringLiteral("DataWindow.Column.Count DataWindow.Filter DataWindow.Sort")) == before,
                        "a refused modify changed the view", text);
        }
        // Whatever was accepted, the store still works.
        store->describe(QStringLiteral("DataWindow.Column.Count #1.Name DataWindow.Detail.Color"));
        store->filter();
        store->sort();
        store->toText(true);
        store->updatePlan();
    }
    return 0;
}
