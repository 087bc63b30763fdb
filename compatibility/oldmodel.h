#pragma once
// One model of the 2.x generation as read from its file: converted text
// fragments (declarations, restrictions, equations) and the graph structure
// (submodel references and connections) that the writer turns into model
// text.

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace compatibility {

class ModelConverter;

struct Point {
    int x = 0;
    int y = 0;
};

struct Declarator {
    std::string instanceName;
    std::string argumentText;   // "(2,3)" or empty
    std::string dimensionText;  // "[3]" or empty
    Point position{40, 40};
};

struct SubmodelReference {
    std::string typeName;  // class name followed by its version digits
    Declarator declarator;
};

struct GraphConnection {
    std::string fromNode, fromPort, toNode, toPort;  // a port is empty for an own port
    std::string dimensionText;
    int direction = 0;    // 0 none, 1 from -> to, 2 to -> from
    int causalStroke = 0; // 0 none, 1 left end, 2 right end
    Point from, to;
    std::vector<Point> midpoints;
    int bond = 0;         // 1 bond, 0 signal
};

// Limits of one conversion: a model tree that would need more models or a
// longer text (submodels whose arguments grow without end, texts embedded
// in one another many times over) is refused instead of exhausting memory.
inline constexpr std::size_t kMaxModels = 5000;
inline constexpr std::size_t kMaxModelTextBytes = 64u << 20;

// Renames names of the old language that clash with the current one.
std::string MapOldName(const std::string& name);

// Shows "<message>\nat line <line> of file : <file>" in an error box.
void ReportConversionError(const char* message, int line, const std::string& fileName);

class OldModelGraph {
public:
    OldModelGraph(ModelConverter* converter, std::string filePath, std::string typeName,
                  std::string argumentText, std::string dimensionText);

    // Reads the model's file once (junctions and splitters have none).
    int Load();
    // Reads the model from its file; 0 when the file cannot be opened.
    int ParseFile();
    // Reads the model from an open stream named fileName in messages.
    void ParseStream(std::FILE* stream, const std::string& fileName);

    // Writes the model's text once its submodels are written; 1 when written.
    int Write();
    static std::string IconText(const std::string& typeName);

    // Whether this is the model a reference with these texts names.
    bool IsSameModel(const std::string& type, const std::string& arguments,
                     const std::string& dimension) const;

    ModelConverter* converter = nullptr;
    std::string filePath, typeName, argumentText, dimensionText;
    std::string commentText, portText, inputText, outputText, causalityText, orientationText,
        parametersText, variablesText, equationsText;
    std::vector<int> argumentValues;
    std::vector<std::pair<std::string, int>> argumentNames;
    std::vector<SubmodelReference> submodels;
    std::vector<GraphConnection> connections;
    int parsed = 0;
    int written = 0;
    std::string convertedText;
    bool tooLarge = false;  // the text passed kMaxModelTextBytes and was cut

private:
    void ReadArgumentValues();
    std::string WriteSubmodelText(const std::string& mappedType);
    std::string WritePlugs() const;
    void InsertSplitters();
    void InsertSplitter(std::size_t first, const std::vector<std::size_t>& others);
    std::string WriteKnotText() const;
};

}  // namespace compatibility
