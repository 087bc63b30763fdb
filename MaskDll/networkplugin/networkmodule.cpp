/*
 * Runs both sides of a network plug-in: editor calls that work on one lazily created model and at
 * most one modeless editor, and run-time calls that find their networks in a table for each
 * thread. Generated texts leave through the module's return buffer. A run drops the calling
 * thread's old table, appends its instances, looks them up by id, and finally finishes and deletes
 * them. The free functions supply library names, settings values and weight files, whose words are
 * handed out together with their place.
 */
#include "MaskDll/networkplugin/networkmodule.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <fstream>
#include <istream>
#include <sstream>

#include "platform/atomicfile.h"
#include "platform/cnumbers.h"
#include "platform/dynlib.h"
#include "platform/messagebox.h"
#include "platform/numberfield.h"

namespace network {

NetworkEditorModel::~NetworkEditorModel() = default;
RunNetwork::~RunNetwork() = default;

// ---- Instance tables ----

InstanceTables::Table& InstanceTables::Own()
{
    // The lookup creates an empty table for a thread not seen before, so even Count or ById adds
    // an entry. StartRun and EndRun erase it again.
    std::lock_guard<std::mutex> lock(mutex_);
    // Map nodes never move, so the caller keeps the reference without the
    // lock: only its own thread touches its table.
    return tables_[std::this_thread::get_id()];
}

int InstanceTables::Append(std::unique_ptr<RunNetwork> instance)
{
    Table& table = Own();
    // Ids are int indexes into the table, so a table that has outgrown int refuses with -1 and the
    // instance is deleted.
    if (table.size() >= std::size_t(INT_MAX)) return -1;
    table.push_back(std::move(instance));
    return int(table.size() - 1);
}

int InstanceTables::Count() { return int(Own().size()); }

RunNetwork* InstanceTables::ById(double id)
{
    Table& table = Own();
    int index = 0;
    // The range is checked before the index is used. With two instances an id of 1.9 selects index
    // 1, while 2, -1 and NaN give null.
    if (!TruncatedInt(id, 0, INT_MAX, index) || std::size_t(index) >= table.size()) return nullptr;
    return table[std::size_t(index)].get();
}

RunNetwork* InstanceTables::Select(const double* inarr, int inputs)
{
    Table& table = Own();
    if (table.empty()) return nullptr;
    if (table.size() == 1) return table.front().get();
    // Reached only with two or more instances, so a null inarr is acceptable as long as there is
    // just one.
    if (!inarr || inputs < 1) return nullptr;
    return ById(inarr[0]);
}

void InstanceTables::StartRun()
{
    Table old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto at = tables_.find(std::this_thread::get_id());
        if (at == tables_.end()) return;
        // Swapped out under the lock but destroyed at the end of the function, after the lock is
        // gone, so slow destructors do not hold up other threads.
        old.swap(at->second);
        tables_.erase(at);
    }
}

bool InstanceTables::EndRun()
{
    Table finishing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto at = tables_.find(std::this_thread::get_id());
        if (at == tables_.end()) return true;
        finishing.swap(at->second);
        tables_.erase(at);
    }
    // Finishing may ask for files: no lock is held meanwhile.
    bool saved = true;
    // Finish stands on the left of the && so that it still runs for the remaining instances after
    // one has failed.
    for (auto& instance : finishing) saved = instance->Finish() && saved;
    return saved;
}

void InstanceTables::ReleaseAll()
{
    // Declared before the lock, hence destroyed after it: the mutex is free again before the
    // instances are deleted.
    std::map<std::thread::id, Table> all;
    std::lock_guard<std::mutex> lock(mutex_);
    all.swap(tables_);
}

// ---- Module ----

NetworkEditorModel& NetworkModule::Model()
{
    // Created on first use, and anew with default settings if a call follows ReleaseAllObjects.
    if (!model_) model_ = description_.createModel();
    return *model_;
}

void NetworkModule::RegisterReadyMessage(MaskWindow window, unsigned message, MaskWParam wParam, MaskLParam lParam)
{
    ready_.Register(window, message, wParam, lParam);
}

const char* NetworkModule::GetIconText() { return returned_.Return(Model().IconText()); }

void NetworkModule::SetImplementationText(const char* text)
{
    NetworkEditorModel& model = Model();
    model.SetImplementationText(text ? text : "");
    // The text is the user's (kept in the model): what was read leniently
    // is said, as the plug-in says its other problems.
    const std::vector<std::string> notes = model.SettingsNotes();
    if (notes.empty()) return;
    std::string said = "The settings at the head of the block's implementation text were not read as written:";
    for (const std::string& n : notes) said += "\n" + n;
    platform::MessageBox(said.c_str(), description_.caption, platform::MB_OK | platform::MB_ICONWARNING);
}

const char* NetworkModule::GetImplementationText()
{
    return returned_.Return(Model().GenerateImplementationText(OwnDllName()));
}

void NetworkModule::SetTypeText(const char* text) { Model().SetTypeText(text ? text : ""); }

const char* NetworkModule::GetTypeText() { return returned_.Return(Model().GenerateTypeText()); }

int NetworkModule::ShowEditor()
{
    // Closing first keeps the number of editors at one.
    CloseEditor();
    NetworkEditorModel& model = Model();
    editor_ = description_.createEditor(model, ready_);
    if (!editor_ || !editor_->Create(nullptr)) {
        editor_.reset();
        return 0;
    }
    editor_->ShowWindow(true);
    return 1;
}

void NetworkModule::CloseEditor()
{
    if (!editor_) return;
    editor_->DestroyWindow();
    editor_.reset();
}

void NetworkModule::ReleaseAllObjects()
{
    // The editor was built on a reference to the model, so it has to go before the model does.
    CloseEditor();
    instances_.ReleaseAll();
    model_.reset();
    returned_.Free();
}

// ---- Generated texts ----

std::string DllNameOfModule(const std::string& moduleFile)
{
    // Examples: "/a/libnet.so.1.2" becomes "net.dll" and "C:\\a\\net.dll" stays "net.dll". The
    // ".so" counts only at the end or before another dot, and a bare "lib.so" keeps its "lib" so
    // that the name is not empty.
    std::string name = moduleFile;
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const auto so = name.find(".so");
    if (so != std::string::npos && (so + 3 == name.size() || name[so + 3] == '.')) {
        name.erase(so);
        if (name.rfind("lib", 0) == 0 && name.size() > 3) name.erase(0, 3);
    } else {
        const auto dot = name.find_last_of('.');
        if (dot != std::string::npos && dot > 0) name.erase(dot);
    }
    return name + ".dll";
}

std::string OwnDllName()
{
    // The address of this static lies in the module that contains this code, so the lookup finds
    // the plug-in and not the host program.
    static const char anchor = 0;
    return DllNameOfModule(platform::ModuleFileName(&anchor));
}

bool IsIdentifier(const std::string& name)
{
    if (name.empty()) return false;
    // Plain ASCII ranges keep the result independent of the locale.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

std::string Real13(double value) { return platform::StringFormatC("%.13g", value); }

// ---- SettingsBlock reading ----

namespace {

// Gives an empty word when the line has no second one, which both readers below then refuse as no
// number.
std::string SecondWord(const std::string& line)
{
    std::istringstream in(line);
    std::string key, word;
    in >> key >> word;
    return word;
}

}  // namespace

bool ReadIntSetting(const std::string& line, int& value)
{
    const std::string word = SecondWord(line);
    char* end = nullptr;
    const long v = platform::ParseLongC(word.c_str(), &end);
    // The range test comes before the narrowing, so 3000000000 is refused where long can hold it,
    // instead of wrapping to another int.
    if (end == word.c_str() || v < INT_MIN || v > INT_MAX) return false;
    value = int(v);
    return true;
}

bool ReadRealSetting(const std::string& line, double& value)
{
    const std::string word = SecondWord(line);
    char* end = nullptr;
    const double v = platform::ParseDoubleC(word.c_str(), &end);
    if (end == word.c_str() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ReadWeightFile(const std::string& path, std::string& text, long long maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The size is tested before the buffer is allocated, and a failed tellg shows up as a negative
    // size.
    if (size < 0 || size > maxBytes) return false;
    in.seekg(0);
    text.assign(std::size_t(size), '\0');
    in.read(text.data(), size);
    // A short read gives false, but text has been overwritten by then.
    return in.gcount() == size;
}

bool SaveWeightFile(const std::string& path, const std::string& text, const char* caption)
{
    std::string why;
    if (platform::WriteFileAtomically(path, text, why)) return true;
    // The reason comes last in the writer's message, which names the file
    // as we do.
    const std::size_t colon = why.rfind(": ");
    const std::string reason = colon == std::string::npos ? why : why.substr(colon + 2);
    platform::MessageBox(("Cannot write the weight file \"" + path + "\": " + reason).c_str(), caption,
                         platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

bool WeightWords::Skip()
{
    const int from = line_;
    bool wordOnLine = index_ > 0 && lastLine_ == line_;
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
        if (text_[at_] == '\n') {
            if (!wordOnLine && emptyLine_ == 0) emptyLine_ = line_;
            wordOnLine = false;
            ++line_;
        }
        ++at_;
    }
    if (at_ >= text_.size() && emptyLine_ != 0 && emptyLine_ >= from) emptyLine_ = 0;  // only trailing lines
    return at_ < text_.size();
}

std::string WeightWords::Warning(std::size_t count)
{
    // More() has to run first: it skips the remaining whitespace and so settles whether an empty
    // line counts or is merely trailing.
    if (More())
        return NextPlace() + ": the " + std::to_string(count) + " weights end before; what follows is not read" +
               EmptyLineNote();
    if (emptyLine_) return "line " + std::to_string(emptyLine_) + ": a line without a value between the weights";
    return {};
}

std::string WeightWords::EmptyLineNote() const
{
    return emptyLine_ ? " (line " + std::to_string(emptyLine_) + " holds no value)" : std::string();
}

// Passes whitespace only, so asking does not use up a value and may be repeated.
bool WeightWords::More() { return Skip(); }

std::string WeightWords::Place() const
{
    return "line " + std::to_string(lastLine_) + ", value " + std::to_string(index_);
}

std::string WeightWords::NextPlace()
{
    Skip();
    return "line " + std::to_string(line_) + ", value " + std::to_string(index_ + 1);
}

bool WeightWords::Next(double& value, std::string& why)
{
    why.clear();
    if (!Skip()) return false;
    const std::size_t begin = at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    // Position and count advance before the word is judged, so Place() names the bad word and the
    // next call goes on behind it.
    ++index_;
    lastLine_ = line_;
    const std::string_view word(text_.data() + begin, at_ - begin);
    if (platform::ReadDoubleField(word, value) == platform::FieldResult::FieldRead) return true;
    why = Place() + ": expected a finite decimal number, found '" + std::string(word.substr(0, 40)) + "'";
    return false;
}

bool TruncatedInt(double value, int low, int high, int& result)
{
    // Written as a negation so that NaN, which fails both comparisons, is refused. The limits are
    // one wider to admit fractions: with low 0, -0.5 passes and becomes 0.
    if (!(value > double(low) - 1.0 && value < double(high) + 1.0)) return false;
    result = int(value);
    // Still needed after truncation: with low 1, 0.5 passes the first test but becomes 0.
    return result >= low && result <= high;
}

}  // namespace network
