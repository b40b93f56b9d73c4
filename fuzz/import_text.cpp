// Tab-separated import: files the windows read (in GBK) and text handed to the store.
#include "sample_store.h"

#include "platform/dataview/store.h"
#include "platform/text/gbk.h"

using namespace platform::dataview;

namespace {

// The sample view has no time column (null times are a matter of their own), so whatever it
// exports it imports again unchanged.
std::unique_ptr<DataStore> emptySample()
{
    auto store = std::make_unique<DataStore>();
    store->setDefinition(fuzz::sampleDefinition());
    return store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &text : fuzz::decodings(bytes)) {
        auto store = emptySample();
        const long added = store->importText(text);
        if (added < 0) {
            fuzz::check(store->rowCount() == 0, "a refused import added rows", text);
            continue;
        }
        fuzz::check(store->rowCount() == added, "import counted wrong", text);
        // What the store exports it imports again, value for value.
        const QString exported = store->toText();
        auto again = emptySample();
        fuzz::check(again->importText(exported) == added, "an export does not import again", exported);
        fuzz::check(again->toText() == exported, "an export changes when imported again", exported);
        store->importXml(text);

        DataStore ratios(QStringLiteral("d_editsfxmbxbl"));
        ratios.importText(text);
    }
    return 0;
}
