// XML import: lists handed over as XML (the advertisement list, saved rows), in UTF-8 or GBK.
#include "sample_store.h"

#include "platform/dataview/store.h"

using namespace platform::dataview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &xml : fuzz::decodings(bytes)) {
        auto store = std::make_unique<DataStore>();
        store->setDefinition(fuzz::sampleDefinition());
        // A negative count means the XML was refused, and the store must then stay empty.
        const long added = store->importXml(xml);
        if (added < 0)
            fuzz::check(store->rowCount() == 0, "a refused import added rows", xml);
        else
            fuzz::check(store->rowCount() == added, "import counted wrong", xml);
        // Exporting must not crash after either outcome.
        store->toText();

        // The same XML also goes into a store built from the view name d_ggdata, which is then
        // exported.
        DataStore ads(QStringLiteral("d_ggdata"));
        ads.importXml(xml);
        ads.toText();
    }
    return 0;
}
