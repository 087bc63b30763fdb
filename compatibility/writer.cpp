// Writing one 2.x model as current model text: interface, icon, and either
// its equations or its graph of submodels (with their texts embedded) and
// connections.

#include <strings.h>

#include <cctype>
#include <cstring>

#include "compatibility/converter.h"
#include "compatibility/oldmodel.h"
#include "platform/cnumbers.h"

namespace compatibility {

namespace {

// Turns a parsed OldModelGraph into the text of a current model. Write() is the entry: it holds
// back while a submodel known to the converter is still unwritten, puts splitters into the graph,
// and then produces either a fixed knot text or the general text with interface, icon and body.
// The general text embeds the finished convertedText of its submodels, so models come out from the
// innermost outwards and a caller has to repeat Write() on those that returned 0. Icons come from
// the two tables below, found by the type's name without its version digit.
const char* const kElementNames[] = {"C", "I", "R", "Se", "Sf", "MSe", "MSf", "TF",
                                     "GY", "MTF", "MGY", "SGY", "STF", "0j", "1j"};

// Colours of the old library's drawings.
#define KVX_FACE "fill 15132390;"
// Has no semicolon, unlike the face colour, because a size or a line width still follows it in the
// same statement.
#define KVX_INK "color 16711680"

// The name is stored without version digit or leading underscore, the form IconText reduces a type
// to. The icon is a complete section with its own line ends.
struct LibraryBlock {
    const char* name;
    const char* icon;
};

// A block drawn as a filled box with a label.
#define KVX_BOX(label)                                    \
    "icon bg\r\n"                                         \
    "  figures\r\n"                                       \
    "   rectangle 105 75 135 105 " KVX_FACE "\r\n"        \
    "   text '" label "' 121 90 " KVX_INK " 14;\r\n"      \
    " end;\r\n"

// A block drawn as a box with a curve through it.
#define KVX_CURVE(points)                                 \
    "icon bg\r\n"                                         \
    "  figures\r\n"                                       \
    "   rectangle 105 75 135 105 " KVX_FACE "\r\n"        \
    "   spline " points " " KVX_INK " width 2;\r\n"       \
    " end;\r\n"

// A block drawn as a box with a polyline through it.
#define KVX_LINE(points)                                  \
    "icon bg\r\n"                                         \
    "  figures\r\n"                                       \
    "   rectangle 105 75 135 105 " KVX_FACE "\r\n"        \
    "   line " points " " KVX_INK " width 2;\r\n"         \
    " end;\r\n"

// A summing point: a white circle with the signs drawn in it.
#define KVX_CIRCLE(figures)                               \
    "icon bg\r\n"                                         \
    "  figures\r\n"                                       \
    "   ellipse -7.5 -7.5 7.5 7.5 fill 16777215;\r\n"     \
    figures                                               \
    " end;\r\n"

// Searched from top to bottom without regard to case, after the element names, so a block sharing
// an element's name would not be reached. The macros join string literals at compile time; a label
// lands between single quotes and must not contain one.
const LibraryBlock kLibraryBlocks[] = {
    {"att", KVX_BOX("1/K")},
    {"gain",
     "icon bg\r\n"
     "  figures\r\n"
     "   rectangle 570.053 30.0 599.947 60.0 " KVX_FACE "\r\n"
     "   text 'K' 585.0 45.0 " KVX_INK " 16 bold;\r\n"
     " end;\r\n"},
    {"plus", KVX_CIRCLE("   line -5 0 5 0;\r\n   line 0 -5 0 5;\r\n")},
    {"minus", KVX_CIRCLE("   line -5 0 5 0;\r\n")},
    {"mul", KVX_CIRCLE("   line -3.5 -3.5 3.5 3.5;\r\n   line -3.5 3.5 3.5 -3.5;\r\n")},
    {"divide", KVX_CIRCLE("   line -3.5 3.5 3.5 -3.5;\r\n")},
    {"intgrl", KVX_BOX("1/s")},
    {"diff", KVX_BOX("d/dt")},
    {"negate", KVX_BOX("-1")},
    {"display", KVX_BOX("disp")},
    {"con", KVX_BOX("C")},
    {"cycloid", KVX_CURVE("108 102 114 80 120 102 126 80 132 102")},
    {"fileinp", KVX_BOX("file")},
    {"pulsgen", KVX_LINE("108 100 115 100 115 80 120 80 120 100 132 100")},
    {"rampgen", KVX_LINE("108 100 115 100 132 80")},
    {"randgen", KVX_LINE("108 90 111 82 114 98 117 85 120 100 123 84 126 95 129 88 132 92")},
    {"stepgen", KVX_LINE("108 100 118 100 118 80 132 80")},
    {"sweep", KVX_CURVE("108 90 111 80 114 100 118 80 121 100 124 80 126 100 128 80 130 100 132 90")},
    {"time", KVX_BOX("t")},
    {"coswave", KVX_CURVE("108 80 114 90 120 100 126 90 132 80")},
    {"sawwave", KVX_LINE("108 100 116 80 116 100 124 80 124 100 132 80")},
    {"sinwave", KVX_CURVE("108 90 114 80 120 90 126 100 132 90")},
    {"frqwave", KVX_CURVE("108 90 112 80 116 90 118 100 120 90 122 80 124 90 126 100 128 90")},
    {"sqrwave", KVX_LINE("108 100 108 80 116 80 116 100 124 100 124 80 132 80")},
    {"triwave", KVX_LINE("108 100 114 80 120 100 126 80 132 100")},
    {"forder", KVX_BOX("1st")},
    {"sorder", KVX_BOX("2nd")},
    {"delay", KVX_BOX("z-1")},
    {"deltat", KVX_BOX("dt")},
    {"tdelay", KVX_BOX("T")},
    {"limintg", KVX_BOX("lim")},
    {"resintg", KVX_BOX("res")},
    {"absolut", KVX_LINE("108 80 120 100 132 80")},
    {"backl", KVX_LINE("110 100 118 100 126 80 118 80 110 100")},
    {"cosine", KVX_BOX("cos")},
    {"dead", KVX_LINE("108 100 116 90 124 90 132 80")},
    {"hyst", KVX_LINE("108 100 122 100 122 80 132 80 118 80 118 100")},
    {"limit", KVX_LINE("108 100 114 100 126 80 132 80")},
    {"maxim", KVX_BOX("max")},
    {"minim", KVX_BOX("min")},
    {"power", KVX_BOX("x^y")},
    {"relay", KVX_LINE("108 100 120 100 120 80 132 80")},
    {"relhys", KVX_LINE("108 100 124 100 124 80 132 80 116 80 116 100")},
    {"signi", KVX_BOX("sign")},
    {"sine", KVX_BOX("sin")},
    {"sqrsgn", KVX_BOX("x^2")},
    {"sqrtsgn", KVX_BOX("sqrt")},
    {"sqt", KVX_BOX("sqrt")},
    {"switch", KVX_LINE("108 90 116 90 126 82 126 90 132 90")},
    {"tabfile", KVX_BOX("tab")},
    {"trunc", KVX_BOX("int")},
};
// Adding or removing a block means changing this count as well; the writer's test lists the names
// too.
static_assert(sizeof(kLibraryBlocks) / sizeof(kLibraryBlocks[0]) == 51);

// Expects the type as the old file has it. After MapOldName "0j1" would be "_0j1" and no longer
// match.
bool IsKnot(const std::string& type) { return type == "0j1" || type == "1j1" || type == "Splitter"; }

// Call it only for a type that passed IsKnot, because whatever is not a junction is answered with
// "Splitter".
const char* KnotKind(const std::string& type)
{
    if (type == "0j1") return "ZeroJunction";
    if (type == "1j1") return "OneJunction";
    return "Splitter";
}

// Writes node g with port y as g\y. An empty port means that the node is a port of the model
// itself, and its name stands alone.
std::string EndText(const std::string& node, const std::string& port)
{
    return port.empty() ? node : node + "\\" + port;
}

// The source end of a signal: where it flows from; none without direction.
std::string SourceEnd(const GraphConnection& c)
{
    if (c.direction == 1) return EndText(c.fromNode, c.fromPort);
    if (c.direction == 2) return EndText(c.toNode, c.toPort);
    // The empty result is what makes InsertSplitters pass over connections without direction.
    return {};
}

}  // namespace

// Strips one trailing digit and then one leading underscore: "_mse3" becomes "mse" and finds MSe.
// Because a single digit goes, "gain12" becomes "gain1" and finds nothing. The result is empty for
// an unknown type, and the model is then written without an icon section.
std::string OldModelGraph::IconText(const std::string& type)
{
    std::string name = type;
    // The cast is needed because isdigit is undefined for negative char values.
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (!name.empty() && name[0] == '_') name.erase(0, 1);
    for (const char* element : kElementNames) {
        if (strcasecmp(element, name.c_str()) == 0) {
            // Uses the table's spelling and not the caller's, so the label does not depend on how
            // the type was typed.
            return std::string("icon bg\r\n figures\r\n text '") + element + "' 0.0 0.0 18 bold;\r\nend;\r\n";
        }
    }
    for (const auto& block : kLibraryBlocks) {
        if (strcasecmp(block.name, name.c_str()) == 0) return block.icon;
    }
    return {};
}

// Returns 1 when this call made the text and 0 when it already existed or a submodel is not ready.
int OldModelGraph::Write()
{
    if (written) return 0;
    for (const auto& ref : submodels) {
        OldModelGraph* model =
            converter ? converter->FindModel(ref.typeName, ref.declarator.argumentText, ref.declarator.dimensionText)
                      : nullptr;
        // Leaves before the graph is touched, so a call that has to wait can be repeated without
        // splitting signals twice. A submodel the converter does not know is no reason to wait; it
        // is written without embedded text.
        if (model && !model->written) return 0;
    }
    // Has to come before the text is made, as it adds submodels and redirects connections that the
    // text must show.
    InsertSplitters();
    // Tests the old type name, since mapping would change the junctions' names.
    if (IsKnot(typeName)) {
        convertedText = WriteKnotText();
    } else {
        convertedText = WriteSubmodelText(MapOldName(typeName));
    }
    written = 1;
    return 1;
}

// Builds the text of an ordinary model; mappedType serves only to find the icon. Having submodels
// decides the body: without them it is equations, otherwise a graph.
std::string OldModelGraph::WriteSubmodelText(const std::string& mappedType)
{
    std::string out;
    if (!portText.empty() || !inputText.empty() || !outputText.empty()) {
        out += "ports\r\n" + portText + inputText + outputText;
    }
    if (!causalityText.empty() || !orientationText.empty()) {
        out += "restrictions\r\n" + causalityText + orientationText;
    }
    // Closes the interface and is written even when there are neither ports nor restrictions.
    out += "end;\r\n";
    out += IconText(mappedType);
    if (submodels.empty()) {
        out += "implementation eq\r\n" + commentText + parametersText + variablesText + equationsText +
               "implementation_end;";
        return out;
    }
    out += "implementation bg\r\nsubmodels\r\n";
    out += WritePlugs();
    for (const auto& ref : submodels) {
        const Declarator& d = ref.declarator;
        out += platform::StringFormatC("%s %d %d\r\n", d.instanceName.c_str(), d.position.x, d.position.y);
        if (IsKnot(ref.typeName)) {
            out += std::string("knot ") + KnotKind(ref.typeName);
        } else {
            out += "type " + MapOldName(ref.typeName);
        }
        out += "\r\n";
        OldModelGraph* model =
            converter ? converter->FindModel(ref.typeName, d.argumentText, d.dimensionText) : nullptr;
        if (model && model->written) {
            // The text of a submodel is embedded at every use, so nesting multiplies it: two uses
            // on each of ten levels make 1024 copies of the innermost. The sum is compared before
            // appending, and a text that does not fit is left out whole, not cut. A submodel
            // marked tooLarge marks its parent too, so the mark travels up to the outermost model.
            if (model->tooLarge || out.size() + model->convertedText.size() > kMaxModelTextBytes) {
                tooLarge = true;
            } else {
                out += model->convertedText;
            }
        }
        // Needed after an embedded text as well, because that ends in "implementation_end;"
        // without a line end.
        out += "\r\n";
    }
    if (!connections.empty()) {
        // This "end;" closes the submodels; the one after the loop closes the connections, or the
        // submodels if there are no connections.
        out += "end;\r\nconnections\r\n";
        for (const auto& c : connections) {
            // Bonds get double arrows and signals single ones, whatever the old file used. The bar
            // goes to the side given by causalStroke: the old "c1`p |<- c2`p" has bond 1,
            // direction 2 and stroke 1 and comes out as "c1\p |<= c2\p;".
            const char* arrow = c.bond ? (c.direction == 1 ? "=>" : c.direction == 2 ? "<=" : "==")
                                       : (c.direction == 1 ? "->" : c.direction == 2 ? "<-" : "--");
            out += EndText(c.fromNode, c.fromPort) + " ";
            if (c.causalStroke == 1) out += "|";
            out += arrow;
            if (c.causalStroke == 2) out += "|";
            out += " " + EndText(c.toNode, c.toPort);
            for (const auto& p : c.midpoints) out += platform::StringFormatC(" %d %d", p.x, p.y);
            out += ";\r\n";
        }
    }
    out += "end;\r\nimplementation_end;";
    return out;
}

// Writes a place for each connection end that has no port, that is, one attached to the model's
// own port: p at 1, 2 gives " plug p 1 2;". It must run after InsertSplitters, which moves the
// branches of a split signal to the splitter and leaves just the feeding connection at the plug.
std::string OldModelGraph::WritePlugs() const
{
    std::string out;
    for (const auto& c : connections) {
        if (c.fromPort.empty()) out += platform::StringFormatC(" plug %s %d %d;\r\n", c.fromNode.c_str(), c.from.x, c.from.y);
        if (c.toPort.empty()) out += platform::StringFormatC(" plug %s %d %d;\r\n", c.toNode.c_str(), c.to.x, c.to.y);
    }
    return out;
}

// Gives each signal source with several targets a chain of splitters. With branches A, B and C on
// g\y, the first round moves all three to g_ySplitter\output; the next finds B and C sharing that
// end and adds g_ySplitter_outputSplitter; C is then alone.
void OldModelGraph::InsertSplitters()
{
    // Taken once, so the feeding connections appended during the loop are not examined themselves.
    const std::size_t count = connections.size();
    for (std::size_t i = 0; i < count; ++i) {
        // This reference may dangle after InsertSplitter, which appends to connections. It is not
        // used after that call and is bound anew in the next round.
        const GraphConnection& c = connections[i];
        if (c.bond != 0) continue;
        std::string source = SourceEnd(c);
        if (source.empty()) continue;
        std::vector<std::size_t> others;
        // Looking forward is enough, because earlier connections from the same source have already
        // been moved to a splitter.
        for (std::size_t j = i + 1; j < count; ++j) {
            if (SourceEnd(connections[j]) == source) others.push_back(j);
        }
        if (!others.empty()) InsertSplitter(i, others);
    }
}

// Puts one splitter between the source of connection first and all the branches. Every index
// passed must belong to a connection with a direction, as the source end is chosen from that.
void OldModelGraph::InsertSplitter(std::size_t first, const std::vector<std::size_t>& others)
{
    // A copy, because the entry itself is redirected below and the vector may move when the feed
    // is appended.
    GraphConnection c = connections[first];
    const bool fromIsSource = c.direction == 1;
    const std::string node = fromIsSource ? c.fromNode : c.toNode;
    const std::string port = fromIsSource ? c.fromPort : c.toPort;
    std::string name = EndText(node, port) + "Splitter";
    // The name has to be a plain node name, since a backslash separates node and port: g\y gives
    // g_ySplitter.
    if (auto slash = name.find('\\'); slash != std::string::npos) name[slash] = '_';
    const Point place = fromIsSource ? c.from : c.to;

    Declarator d;
    d.instanceName = name;
    // The splitter takes the signal's dimension and no arguments. The model made below uses the
    // same values, which is how FindModel connects the two.
    d.dimensionText = c.dimensionText;
    d.position = place;
    submodels.push_back({"Splitter", d});

    // The new connection from the old source to the splitter. Both its ends lie at the source's
    // place, where the splitter is drawn too.
    GraphConnection feed;
    feed.fromNode = node;
    feed.fromPort = port;
    feed.toNode = name;
    feed.toPort = "input";
    feed.direction = 1;
    feed.from = place;
    feed.to = place;
    feed.bond = 0;

    // Moves the source end of a branch to the splitter and leaves its target alone. The else case
    // stands for direction 2; connections without direction are not selected by InsertSplitters.
    auto reattach = [&](GraphConnection& branch) {
        if (branch.direction == 1) {
            branch.fromNode = name;
            branch.fromPort = "output";
        } else {
            branch.toNode = name;
            branch.toPort = "output";
        }
    };
    reattach(connections[first]);
    for (std::size_t j : others) reattach(connections[j]);
    connections.push_back(std::move(feed));

    auto splitter = std::make_unique<OldModelGraph>(converter, "Splitter", "Splitter", "", c.dimensionText);
    splitter->parsed = 1;
    // Written at once, because Write() has already passed its check for unwritten submodels and
    // the embedding skips a model without text. It succeeds directly, as a splitter has no
    // submodels.
    splitter->Write();
    // Without a converter the model is dropped here, and the splitter appears in the text by its
    // name and kind alone.
    if (converter) converter->AppendModel(std::move(splitter));
}

// Fixed texts for the types IsKnot accepts; the dimension, if there is one, is put behind both
// port names. The text ends without a line end, which the embedding model adds.
std::string OldModelGraph::WriteKnotText() const
{
    const std::string& D = dimensionText;
    if (typeName == "Splitter") {
        return "ports\r\n"
               "signal knot duplicatable out output" + D + ";\r\n"
               "signal knot in input" + D + ";\r\n"
               "end;\r\n"
               "icon bg\r\n"
               "figures\r\n"
               "ellipse -1 -1 1 1 color -1 fill -1;\r\n"
               "end;\r\n"
               "implementation eq\r\n"
               "equations\r\n"
               "collect (output) = input;\r\n"
               "implementation_end;";
    }
    // Whatever reaches this point and is not "1j1" is written as a 0 junction.
    const bool one = typeName == "1j1";
    // The two junctions share one text with e and f exchanged. For "1j1" the e values sum to zero,
    // the f values are equal and outp carries f under one_out; for "0j1" f is summed, e is equal
    // and given out, and the constraint is one_in.
    const char* across = one ? "e" : "f";
    const char* through = one ? "f" : "e";
    return "ports\r\n"
           "power knot duplicatable none P" + D + ";\r\n"
           "signal knot out outp" + D + ";\r\n"
           "restrictions\r\n"
           "causality constraint " + (one ? "one_out" : "one_in") + " P;\r\n"
           "end;\r\n"
           "icon bg\r\n"
           "figures\r\n"
           "text '" + (one ? "1" : "0") + "' 165.0 75.0 18 bold;\r\n"
           "end;\r\n"
           "implementation eq\r\n"
           "equations\r\n"
           "sum (direct (P." + across + ")) = 0;\r\n"
           "equal (collect (P." + through + "));\r\n"
           "outp = first (P." + through + ");\r\n"
           "implementation_end;";
}

}  // namespace compatibility
