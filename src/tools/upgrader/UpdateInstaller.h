#pragma once
// Puts downloaded files in place so that a crash at any point leaves every file whole, and the next start makes
// the set all old or all new: each file staged beside its target, a synced journal, then one rename per file over
// the old one (kept as "<name>.BACKUP").
#include <functional>
#include <string>
#include <vector>

class CUpdateInstaller
{
public:
    struct Item
    {
        std::string source; // the verified download
        std::string target; // where it is installed
    };
    // The points at which an installation can be cut short, in order.
    enum Step
    {
        kStaged, // one file copied beside its target and synced
        kJournalListed, // the journal names every file
        kCommitted, // the journal says: go forward
        kRenamed, // one file replaced
        kDone, // the journal is gone
    };

    // The journal lives in aWorkFolder.
    explicit CUpdateInstaller(std::string aWorkFolder);

    // True when every file was replaced. False (all old files kept, nothing staged left) when a file could not
    // be staged or is held open; a failure after the commit is finished by Recover.
    bool Install(const std::vector<Item>& aItems);
    // Finishes a committed installation or undoes one that was not; nothing to do without a journal.
    // True when no installation is left half done.
    bool Recover();
    // Called at each step (tests cut the process there).
    void SetStepHook(std::function<void(Step, size_t)> aHook) { m_Hook = std::move(aHook); }

    std::string JournalPath() const;
    static std::string StagedName(const std::string& aTarget);
    static std::string BackupName(const std::string& aTarget);

private:
    void At(Step aStep, size_t aIndex);
    bool RenameOne(const std::string& aTarget);

    std::string m_strWorkFolder;
    std::function<void(Step, size_t)> m_Hook;
};
