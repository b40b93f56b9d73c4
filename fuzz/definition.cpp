// View definitions: the definition files, and the value syntax they share with property texts.
#include "sample_store.h"

#include "platform/dataview/definition.h"
#include "platform/dataview/store.h"

using namespace platform::dataview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &text : fuzz::decodings(bytes)) {
        QList<DefinitionLine> lines;
        QString error;
        parseDefinitionText(text, &lines, &error);
        auto def = std::make_shared<ViewDef>();
        if (parseViewDefinition(text, def.get(), &error)) {
            // A definition that loads is one a store can hold, fill and describe.
            DataStore store;
            store.setDefinition(def);
            store.insertRow(0);
            store.importText(QString::fromUtf8(fuzz::sampleRows()));
            store.describe(QStringLiteral("DataWindow.Column.Count DataWindow.Table.Select #1.Name"));
            store.toText(true);
            store.updatePlan();
        }

        // Any text survives being written as a quoted value and read back.
        ViewDef quoted;
        const QString line = QStringLiteral("view v a=") + quoteValue(text) + QStringLiteral(" b=1\n");
        fuzz::check(parseViewDefinition(line, &quoted, &error), "a quoted value does not parse", line + error);
        fuzz::check(quoted.attrs.get(QStringLiteral("a")) == text, "a quoted value changed", line);

        long colour = 0;
        parseColor(text, &colour);
        toQColor(colour);
        ColType type;
        int length = 0;
        if (parseColType(text, &type, &length))
            parseColType(colTypeText(type, length), &type, &length);
    }
    return 0;
}
