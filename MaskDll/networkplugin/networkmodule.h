#pragma once
// The framework shared by the two network plug-ins (B-spline networks and
// multilayer perceptrons): the editor model behind the mask-editor exports,
// the one modeless editor, the return buffer, the instance tables of the
// run-time side and the helpers of their settings and generated texts.
//
// Run-time instances live in one table per calling thread: every run-time
// call of a run comes on the thread that runs it, and two models that run
// at once (each on its own thread) must not start, finish or select each
// other's instances. Ids are checked against the caller's own table.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MaskDll/editorexports.h"
#include "MaskDll/maskeditor.h"
#include "exportguard.h"
#include "platform/ui/dialog.h"

namespace network {

// What the editor exports need of a network's editor model.
class NetworkEditorModel {
public:
    virtual ~NetworkEditorModel();
    // Keeps the text and reads the SettingsBlock at its head.
    virtual void SetImplementationText(const std::string& text) = 0;
    // Where the last SettingsBlock read was read leniently, each with its line.
    virtual std::vector<std::string> SettingsNotes() const { return {}; }
    // Generates the text from the settings (it becomes the text kept).
    virtual std::string GenerateImplementationText(const std::string& moduleName) = 0;
    virtual void SetTypeText(const std::string& text) = 0;
    virtual std::string GenerateTypeText() = 0;
    virtual std::string IconText() const = 0;
};

// One network of one block in one run.
class RunNetwork {
public:
    virtual ~RunNetwork();
    // End of the run: saves the weights when the settings ask for it; false
    // when they were to be saved and could not be (the person was told why).
    virtual bool Finish() { return true; }
};

// The run-time instances, one table per calling thread.
class InstanceTables {
public:
    InstanceTables() = default;
    InstanceTables(const InstanceTables&) = delete;
    InstanceTables& operator=(const InstanceTables&) = delete;

    // Appends to the calling thread's table; the new id.
    int Append(std::unique_ptr<RunNetwork> instance);
    int Count();
    // The instance of that id in the calling thread's table; null for a
    // value that names none (not a number, negative, too large).
    RunNetwork* ById(double id);
    // The selection rule of the Read functions: with two or more instances
    // the one whose id is inarr[0] (null when none is), with one that one
    // whatever inarr holds, with none null.
    RunNetwork* Select(const double* inarr, int inputs);
    // Start of a run: deletes the calling thread's instances.
    void StartRun();
    // End of a run: finishes the calling thread's instances in order, then
    // deletes them; false when an instance could not save its weights.
    bool EndRun();
    // Module exit: deletes every instance without finishing it.
    void ReleaseAll();

private:
    using Table = std::vector<std::unique_ptr<RunNetwork>>;
    Table& Own();
    std::mutex mutex_;
    std::map<std::thread::id, Table> tables_;
};

// What a network plug-in tells the framework about itself.
struct NetworkPluginDescription {
    std::function<std::unique_ptr<NetworkEditorModel>()> createModel;
    // The modeless editor on the model (template 129).
    std::function<std::unique_ptr<ui::CDialog>(NetworkEditorModel&, MaskReadyMessage&)> createEditor;
    // The caption of the plug-in's message boxes.
    const char* caption = "Message";
};

// The module state of a network plug-in and what its exports do.
class NetworkModule {
public:
    explicit NetworkModule(NetworkPluginDescription description) : description_(std::move(description)) {}
    ~NetworkModule() { ReleaseAllObjects(); }

    void RegisterReadyMessage(MaskWindow window, unsigned message, MaskWParam wParam, MaskLParam lParam);
    const char* GetIconText();
    void SetImplementationText(const char* text);
    const char* GetImplementationText();
    void SetTypeText(const char* text);
    const char* GetTypeText();
    int ShowEditor();
    void CloseEditor();

    NetworkEditorModel& Model();
    ui::CDialog* Editor() const { return editor_.get(); }
    InstanceTables& Instances() { return instances_; }
    void ReleaseAllObjects();

private:
    NetworkPluginDescription description_;
    std::unique_ptr<NetworkEditorModel> model_;
    std::unique_ptr<ui::CDialog> editor_;
    MaskReturnBuffer returned_;
    MaskReadyMessage ready_;
    InstanceTables instances_;
};

// ---- Generated texts ----

// The name the generated model texts give the plug-in's library: its file
// name without folder, version and extension (and without the "lib" of a
// ".so" name), followed by ".dll", which the user-library loader maps back
// to the file beside it.
std::string DllNameOfModule(const std::string& moduleFile);
// The same for the module that holds this code.
std::string OwnDllName();

// A name pasted into generated model text must be an identifier of the
// modelling language: a letter or '_', then letters, digits and '_'.
bool IsIdentifier(const std::string& name);

// "true" for 1, else "false", as the generated parameters write flags.
inline const char* BooleanText(int flag) { return flag == 1 ? "true" : "false"; }

// "%.13g" in the "C" locale.
std::string Real13(double value);

// ---- SettingsBlock reading ----

// The value after the key, read as "%s %d" or "%s %lg" would; false (and
// the value unchanged) when it is no number (or no finite one).
bool ReadIntSetting(const std::string& line, int& value);
bool ReadRealSetting(const std::string& line, double& value);

// ---- Weight files ----

// The whole file; false when it cannot be read or is larger than maxBytes.
bool ReadWeightFile(const std::string& path, std::string& text, long long maxBytes);
// Replaces the file whole with the text (platform/atomicfile.h). A file
// that cannot be written is shown in a message box with the caption, as
// "Cannot write the weight file "<path>": <reason>"; the old file is kept
// and the result is false.
bool SaveWeightFile(const std::string& path, const std::string& text, const char* caption);
// The words of a weight file one after another, each read whole through
// the strict field reader (platform/numberfield.h), with the place a
// message names: "line L, value K".
class WeightWords {
public:
    explicit WeightWords(const std::string& text) : text_(text) {}
    // The next value. False at the end of the text (why empty) or for a word
    // that is no finite decimal number (why names its place and the word).
    bool Next(double& value, std::string& why);
    // The place of the word read last, and of the next one.
    std::string Place() const;
    std::string NextPlace();
    // True when words follow the last one read (a warning names the first).
    bool More();
    // " (line N holds no value)" for the first empty line between words
    // read so far (where a value was lost, what the reader names is after
    // it); empty when there is none.
    std::string EmptyLineNote() const;
    // After the last of count weights: the warning of a lenient read (words
    // after them, an empty line between them), or empty.
    std::string Warning(std::size_t count);

private:
    bool Skip();
    const std::string& text_;
    std::size_t at_ = 0;
    int line_ = 1, index_ = 0, lastLine_ = 1, emptyLine_ = 0;
};

// ---- Run-time arguments ----

// A count or flag of a double argument, truncated; false for a value that
// is no number or lies outside [low, high].
bool TruncatedInt(double value, int low, int high, int& result);

}  // namespace network

// The exports shared by both network plug-ins: the editor functions, the
// type text, and the start and end of a run. The plug-in names the function
// that describes it; it defines its own Init and Read functions over Module().
#define KVX_NETWORK_PLUGIN_EXPORTS(describe)                                                                        \
    namespace {                                                                                                     \
    network::NetworkModule& Module()                                                                                \
    {                                                                                                               \
        static network::NetworkModule module(describe());                                                           \
        return module;                                                                                              \
    }                                                                                                               \
    inline void IgnoreExportError(const char*) {}                                                                   \
    constexpr kvx::ExportGuard<IgnoreExportError> Guarded{};                                                        \
    }                                                                                                               \
    KVX_MASK_EDITOR_EXPORTS(0)                                                                                      \
    KVX_MASK_EXPORT void SetQuilletTypeText(const char* text)                                                       \
    {                                                                                                               \
        Guarded([&] { Module().SetTypeText(text); });                                                               \
    }                                                                                                               \
    KVX_MASK_EXPORT int InitializeRun()                                                                             \
    {                                                                                                               \
        Guarded([&] { Module().Instances().StartRun(); });                                                          \
        return 0;                                                                                                   \
    }                                                                                                               \
    KVX_MASK_EXPORT int TerminateRun()                                                                              \
    {                                                                                                               \
        /* 1: weights that were to be saved were not (the person was told). */                                      \
        int failed = 0;                                                                                             \
        Guarded([&] { failed = Module().Instances().EndRun() ? 0 : 1; });                                           \
        return failed;                                                                                              \
    }
