// Writes the files through which Kdenlive and Shotcut show the frei0r filter with its own
// controls, from the parameters the module publishes, as the filter maps them:
//
//   zm_editor_files MODULE OUTDIR
//
// OUTDIR/kdenlive/frei0r_zirva_mosaic.xml         Kdenlive's description of the effect
// OUTDIR/shotcut/zirva_mosaic/meta.qml, ui.qml    Shotcut's filter and its panel
//
// Every number is shown in its own unit (pixels, degrees, per cent) through the factor that
// makes the frei0r double of it, keyframable, with its usual range and its default.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/Description.h"
#include "emulator/ValueText.h"
#include "frei0r/Catalog.h"
#include "frei0r/FreiParams.h"

namespace {

using zm::frei0r::FreiParam;
using zm::frei0r::Mapping;

// A double as MLT keeps it: to six decimals, which is every double the filter publishes.
std::string Short(double x) { return zm::NumberText(std::round(x * 1e6) / 1e6); }

// Escapes the four characters that would end element text or a double-quoted attribute too early.
// An apostrophe passes through as it is, so a result goes between double quotes, never single
// ones. Taking one character at a time keeps an ampersand made by an escape from being escaped
// again.
std::string Xml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A single-quoted QML string.
std::string Qml(const std::string& text) {
    // A quote or a backslash gets a backslash in front, so it's becomes 'it\'s'. Other characters
    // pass through, so the text must hold no line break, which such a string cannot span.
    std::string out = "'";
    for (char c : text) out += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "'";
}

// The separator goes in front of an item once something has been written, so an empty list gives
// an empty string and one item stands alone. The items are taken to be non-empty: an empty first
// one would leave no separator behind it.
std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

// The doubles that select each choice, in the order of p.choices. ChoiceValue counts choices from
// 1 while the vector counts from 0, so the value for choice k lies at k - 1, which is the index a
// combo box hands over.
std::vector<std::string> ChoiceValues(const FreiParam& p) {
    std::vector<std::string> values;
    for (int k = 1; k <= static_cast<int>(p.choices.size()); ++k) values.push_back(Short(ChoiceValue(p, k)));
    return values;
}

// Writes one parameter element for each parameter, its type picked by the mapping: a list, a bool
// or an animated number. The default attribute is the frei0r double, while min and max are in the
// unit shown; with a factor of 100, a default of 0.25 stands beside a range of 0 to 100.
std::string Kdenlive(const std::vector<FreiParam>& params) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE kpartgui>\n"
        << "<!-- Made by zm_editor_files from the parameters the effect publishes. -->\n"
        << "<effect LC_NUMERIC=\"C\" tag=\"frei0r.zirva_mosaic\" id=\"frei0r.zirva_mosaic\">\n"
        << "    <name>" << Xml(zm::frei0r::kFilterName) << "</name>\n"
        << "    <description>" << Xml(zm::frei0r::kFilterExplanation) << "</description>\n"
        << "    <author>" << Xml(zm::frei0r::kFilterAuthor) << "</author>\n";
    for (const FreiParam& p : params) {
        const std::string name = Xml(p.name);
        switch (p.mapping) {
            case Mapping::Choice:
                // Values are joined by semicolons and their names by commas, both in the order of
                // the choices. A choice name must therefore hold no comma, or the names would no
                // longer line up with the values.
                out << "    <parameter type=\"list\" name=\"" << name << "\" default=\"" << Short(p.dephault)
                    << "\" paramlist=\"" << Joined(ChoiceValues(p), ";") << "\">\n"
                    << "        <paramlistdisplay>" << Xml(Joined(p.choices, ",")) << "</paramlistdisplay>\n";
                break;
            case Mapping::Checkbox:
                out << "    <parameter type=\"bool\" name=\"" << name << "\" default=\"" << Short(p.dephault)
                    << "\">\n";
                break;
            case Mapping::Linear:
                out << "    <parameter type=\"animated\" name=\"" << name << "\" default=\""
                    << Short(p.dephault) << "\" min=\"" << Short(p.display.min) << "\" max=\""
                    << Short(p.display.max) << "\" factor=\"" << Short(p.display.factor) << "\" decimals=\""
                    << p.display.decimals << "\" suffix=\"" << Xml(p.display.unit) << "\">\n";
                break;
        }
        // Each case above leaves its parameter element open; the name, the comment and the closing
        // tag common to all three are written here. A new mapping has to leave its element open as
        // well.
        out << "        <name>" << name << "</name>\n";
        if (!p.display.about.empty()) out << "        <comment>" << Xml(p.display.about) << "</comment>\n";
        out << "    </parameter>\n";
    }
    out << "</effect>\n";
    return out.str();
}

// Only linear parameters are declared to Shotcut as keyframable, once by name in simpleProperties
// and once with their range in parameters. Choices and checkboxes appear in the panel alone.
std::string ShotcutMeta(const std::vector<FreiParam>& params) {
    std::ostringstream out;
    std::vector<std::string> numbers;
    for (const FreiParam& p : params) {
        if (p.mapping == Mapping::Linear) numbers.push_back(Qml(p.name));
    }
    out << "// Made by zm_editor_files from the parameters the effect publishes.\n"
        << "import QtQuick 2.0\nimport org.shotcut.qml 1.0\n\nMetadata {\n"
        << "    type: Metadata.Filter\n"
        << "    name: " << Qml(zm::frei0r::kFilterName) << "\n"
        << "    keywords: 'mosaic tiles square diamond triangle hex pixelate pixelize'\n"
        << "    mlt_service: 'frei0r.zirva_mosaic'\n"
        << "    qml: 'ui.qml'\n\n"
        << "    keyframes {\n"
        << "        allowAnimateIn: true\n"
        << "        allowAnimateOut: true\n"
        << "        simpleProperties: [" << Joined(numbers, ", ") << "]\n"
        << "        parameters: [\n";
    // Tells whether an entry has been written yet. The loop index cannot, since parameters that
    // are not linear are skipped and the first entry may come from a later index.
    bool first = true;
    for (const FreiParam& p : params) {
        if (p.mapping != Mapping::Linear) continue;
        // Keyframes hold the frei0r double, not the number shown, so the range is divided by the
        // factor: 0 to 200 shown with a factor of 400 becomes 0 to 0.5.
        out << (first ? "" : ",\n") << "            Parameter {\n"
            << "                name: " << Qml(p.name) << "\n"
            << "                property: " << Qml(p.name) << "\n"
            << "                isCurve: true\n"
            << "                minimum: " << Short(p.display.min / p.display.factor) << "\n"
            << "                maximum: " << Short(p.display.max / p.display.factor) << "\n"
            << "            }";
        first = false;
    }
    out << "\n        ]\n    }\n}\n";
    return out.str();
}

// One pass over the parameters collects fragments for the different places of the panel: the code
// that reads the filter into the controls, the defaults, the enabling and the controls themselves.
// They are put together afterwards, so the order of the text below is that of the finished QML and
// not that of the loop.
std::string ShotcutUi(const std::vector<FreiParam>& params) {
    // The lists numbers and defaults grow together, one entry for each linear parameter, because
    // the panel matches startValues, middleValues and endValues to keyframableParameters by
    // position. The list all holds every name, for the presets.
    std::vector<std::string> all, numbers, defaults;
    std::ostringstream set, defaultsSet, controls, enable;
    for (size_t i = 0; i < params.size(); ++i) {
        const FreiParam& p = params[i];
        // The id counts all parameters and not just those of one kind, so slider3 belongs to
        // params[3]. The later loop for updateSimpleKeyframes builds the same ids from its own
        // index and depends on this.
        const std::string name = Qml(p.name), id = std::to_string(i);
        // The panel multiplies by this text when it reads the filter and divides by the same text
        // when it writes, so the rounding of the factor cancels out.
        const std::string factor = Short(p.display.factor);
        all.push_back(name);
        defaultsSet << "            filter.set(" << name << ", " << Short(p.dephault) << ");\n";
        // The grid has four columns and the label takes the first. Each case has to fill the other
        // three: a slider, an undo button and a keyframes button, or a control and an undo button
        // that spans two.
        controls << "        Label {\n            text: " << Qml(p.name) << "\n"
                 << "            Layout.alignment: Qt.AlignRight\n        }\n\n";
        switch (p.mapping) {
            case Mapping::Linear:
                numbers.push_back(name);
                defaults.push_back(Short(p.dephault));
                // The double is multiplied back into its unit: 0.25 with a factor of 100 puts the
                // slider at 25. The keyframes button shows as checked only when the parameter has
                // keyframes and neither animate-in nor animate-out is in use, as those make
                // keyframes of their own.
                set << "        slider" << id << ".value = filter.getDouble(" << name << ", position) * "
                    << factor << ";\n"
                    << "        keyframes" << id
                    << ".checked = filter.animateIn <= 0 && filter.animateOut <= 0 && "
                    << "filter.keyframeCount(" << name << ") > 0;\n";
                enable << "        slider" << id << ".enabled = enabled;\n";
                // The step is one unit of the last decimal shown: 1 for no decimals, 0.1 for one.
                // Short keeps six decimals, so more than six would round the step to 0. Undo only
                // moves the slider, to the default in its shown unit; onValueChanged then writes
                // the double to the filter.
                controls << "        Shotcut.SliderSpinner {\n            id: slider" << id << "\n\n"
                         << "            minimumValue: " << Short(p.display.min) << "\n"
                         << "            maximumValue: " << Short(p.display.max) << "\n"
                         << "            stepSize: " << Short(std::pow(10.0, -p.display.decimals)) << "\n"
                         << "            decimals: " << p.display.decimals << "\n"
                         << "            suffix: " << Qml(" " + p.display.unit) << "\n"
                         << "            onValueChanged: updateFilter(" << name << ", value / " << factor
                         << ", keyframes" << id << ", getPosition())\n        }\n\n"
                         << "        Shotcut.UndoButton {\n            onClicked: slider" << id
                         << ".value = " << Short(p.display.dephault) << "\n        }\n\n"
                         << "        Shotcut.KeyframesButton {\n            id: keyframes" << id << "\n\n"
                         << "            onToggled: {\n                enableControls(true);\n"
                         << "                toggleKeyframes(checked, " << name << ", slider" << id
                         << ".value / " << factor << ");\n            }\n        }\n\n";
                break;
            // The braces keep the locals of this case to itself; without them the jump to the next
            // case label would pass over their initialisation, which C++ does not allow.
            case Mapping::Choice: {
                const std::string values = "[" + Joined(ChoiceValues(p), ", ") + "]";
                std::vector<std::string> names;
                for (const std::string& c : p.choices) names.push_back(Qml(c));
                const int last = static_cast<int>(p.choices.size()) - 1;
                // Turns the double back into an index, taking the choices as evenly spaced from 0
                // to 1. With four choices, 0.333333 times 3 is 0.999999, which Math.round brings
                // to 1, so the six-decimal rounding does no harm. A single choice gives index 0.
                set << "        combo" << id << ".currentIndex = Math.round(filter.getDouble(" << name
                    << ") * " << last << ");\n";
                // Undo has to set the filter itself, because onActivated answers to the user's
                // pick and not to a change of currentIndex. The shown default counts choices from
                // 1 and the combo box from 0, so a default of 3 selects index 2.
                controls << "        Shotcut.ComboBox {\n            id: combo" << id << "\n\n"
                         << "            implicitWidth: 180\n"
                         << "            model: [" << Joined(names, ", ") << "]\n"
                         << "            onActivated: filter.set(" << name << ", " << values << "[index])\n"
                         << "        }\n\n"
                         << "        Shotcut.UndoButton {\n            Layout.columnSpan: 2\n"
                         << "            onClicked: {\n                combo" << id
                         << ".currentIndex = " << std::lround(p.display.dephault) - 1 << ";\n"
                         << "                filter.set(" << name << ", " << Short(p.dephault) << ");\n"
                         << "            }\n        }\n\n";
                break;
            }
            case Mapping::Checkbox:
                // A double of 0.5 or more ticks the box. As with the combo box, undo writes the
                // filter as well, since setting checked does not raise onClicked.
                set << "        check" << id << ".checked = filter.getDouble(" << name << ") >= 0.5;\n";
                // MLT reads a word as 0: the box sets 1 or 0.
                controls << "        CheckBox {\n            id: check" << id << "\n\n"
                         << "            onClicked: filter.set(" << name
                         << ", checked ? 1 : 0)\n        }\n\n"
                         << "        Shotcut.UndoButton {\n            Layout.columnSpan: 2\n"
                         << "            onClicked: {\n                check" << id
                         << ".checked = " << (p.dephault != 0 ? "true" : "false") << ";\n"
                         << "                filter.set(" << name << ", " << Short(p.dephault) << ");\n"
                         << "            }\n        }\n\n";
                break;
        }
    }
    std::ostringstream out;
    // In setControls, blockUpdate is raised while the sliders are moved, since each move fires
    // onValueChanged and would otherwise be written back as if the user had made it.
    out << "// Made by zm_editor_files from the parameters the effect publishes: every number in its own\n"
        << "// unit, set as the frei0r double it stands for (the value over its factor).\n"
        << "import QtQuick 2.12\nimport QtQuick.Controls 2.12\nimport QtQuick.Layouts 1.12\n"
        << "import Shotcut.Controls 1.0 as Shotcut\n\n"
        << "Shotcut.KeyframableFilter {\n"
        << "    function setControls() {\n        var position = getPosition();\n        blockUpdate = "
           "true;\n"
        << set.str()
        << "        blockUpdate = false;\n        enableControls(isSimpleKeyframesActive());\n    }\n\n"
        << "    function enableControls(enabled) {\n"
        << enable.str() << "    }\n\n"
        << "    function updateSimpleKeyframes() {\n        setControls();\n";
    // Follows the setControls call already written into updateSimpleKeyframes, so the sliders hold
    // the filter's present values when they are sent on. The null position marks an update that
    // belongs to no single frame.
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].mapping != Mapping::Linear) continue;
        out << "        updateFilter(" << Qml(params[i].name) << ", slider" << i << ".value / "
            << Short(params[i].display.factor) << ", keyframes" << i << ", null);\n";
    }
    // Start, middle and end all take the frei0r defaults, so a new animation begins without a
    // change of value. For a new filter the defaults are set before the preset is saved and before
    // setControls reads them. The height grows with the parameters: ten give 380.
    out << "    }\n\n"
        << "    keyframableParameters: [" << Joined(numbers, ", ") << "]\n"
        << "    startValues: [" << Joined(defaults, ", ") << "]\n"
        << "    middleValues: [" << Joined(defaults, ", ") << "]\n"
        << "    endValues: [" << Joined(defaults, ", ") << "]\n"
        << "    width: 400\n    height: " << 40 + 34 * params.size() << "\n"
        << "    Component.onCompleted: {\n        if (filter.isNew) {\n"
        << defaultsSet.str()
        << "            filter.savePreset(preset.parameters);\n        }\n        setControls();\n    }\n\n"
        << "    GridLayout {\n        anchors.fill: parent\n        anchors.margins: 8\n        columns: "
           "4\n\n"
        << "        Label {\n            text: qsTr('Preset')\n            Layout.alignment: Qt.AlignRight\n"
        << "        }\n\n"
        << "        Shotcut.Preset {\n            id: preset\n\n"
        << "            parameters: [" << Joined(all, ", ") << "]\n"
        << "            Layout.columnSpan: 3\n"
        << "            onBeforePresetLoaded: resetSimpleKeyframes()\n"
        << "            onPresetSelected: {\n                setControls();\n"
        << "                initializeSimpleKeyframes();\n            }\n        }\n\n"
        << controls.str() << "        Item {\n            Layout.fillHeight: true\n        }\n    }\n\n"
        << "    Connections {\n"
        << "        function onChanged() { setControls(); }\n"
        << "        function onInChanged() { updateSimpleKeyframes(); }\n"
        << "        function onOutChanged() { updateSimpleKeyframes(); }\n"
        << "        function onAnimateInChanged() { updateSimpleKeyframes(); }\n"
        << "        function onAnimateOutChanged() { updateSimpleKeyframes(); }\n"
        << "        function onPropertyChanged(name) { setControls(); }\n\n"
        << "        target: filter\n    }\n\n"
        << "    Connections {\n        function onPositionChanged() { setControls(); }\n\n"
        << "        target: producer\n    }\n}\n";
    return out.str();
}

// Makes the missing folders and replaces an existing file. Binary mode keeps line ends the same on
// every platform. The file is closed before the check, so that a failure to open, to write or to
// flush the last bytes is caught by the one test.
void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// Exits with 2 for a wrong number of arguments, 1 when reading the module or writing a file fails,
// and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zm_editor_files MODULE OUTDIR\n");
        return 2;
    }
    try {
        // The parameters are read before anything is written, so a module that cannot be described
        // leaves OUTDIR untouched. The files are then written one by one, and a failure keeps
        // those already done.
        const std::vector<FreiParam> params = zm::frei0r::FreiParamsFor(zm::Describe(argv[1]).params);
        const std::filesystem::path out = argv[2];
        Write(out / "kdenlive" / "frei0r_zirva_mosaic.xml", Kdenlive(params));
        Write(out / "shotcut" / "zirva_mosaic" / "meta.qml", ShotcutMeta(params));
        Write(out / "shotcut" / "zirva_mosaic" / "ui.qml", ShotcutUi(params));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zm_editor_files: %s\n", e.what());
        return 1;
    }
    return 0;
}
