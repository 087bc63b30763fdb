#pragma once
// What a run needs of the user libraries and the table files: binding the
// instructions, telling the libraries that a run starts and ends, unloading
// them, closing the table files.

class Simulator;

class RunServices {
public:
    explicit RunServices(Simulator& simulator) : s(simulator) {}

    void BindUserDlls();
    int InitializeUserDllRun();
    void InitialUserDllCalls();
    // The end of a single run. Outside a multiple run the libraries are
    // unloaded too, and the next run binds the instructions again and
    // reserves their state segments afresh.
    void TerminateUserDllRun();
    void UnloadUserDlls();
    void ReleaseTableFiles();

private:
    Simulator& s;
};
