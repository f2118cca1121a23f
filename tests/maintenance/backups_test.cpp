// Backup names, the same-day overwrite, the check that a file is a Rockvane
// database, and the backup and restore copies with their messages.
#include "maintenance/backup_db.h"
#include "maintenance/backups.h"
#include "maintenance/manual.h"
#include "common/scripted_prompter.h"
#include "state/appstate.h"
#include "maintenance_files.h"
#include "temp_data.h"
#include "faults.h"
#include "store/dbfile.h"

#include <QProcess>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace rv;
using namespace rv::test;

namespace {

const QDate kDay(2026, 12, 6);

struct BackupTest : ::testing::Test {
    TempData data;
    ScriptedPrompter pr;
    QString backup(const QString& name) const { return backupFolder(data.folder()) + "/" + name; }
};

} // namespace

TEST_F(BackupTest, NamesCarryTheDayAndListInDateOrder)
{
    EXPECT_EQ(backupFileName(kDay), "TENDONbackup2026-12-06.mdb");
    EXPECT_EQ(backupFileName(QDate(2027, 1, 9)), "TENDONbackup2027-01-09.mdb");

    makeDatabase(data.database(), {"120645001"});
    EXPECT_TRUE(backupFileNames(data.database()).isEmpty()) << "no folder, no names";
    backupDatabase(data.database(), QDate(2026, 12, 6));
    backupDatabase(data.database(), QDate(2026, 11, 30));
    EXPECT_EQ(backupFileNames(data.database()),
              QStringList({"TENDONbackup2026-11-30.mdb", "TENDONbackup2026-12-06.mdb"}));
}

TEST_F(BackupTest, FirstBackupMakesTheFolderAndSameDayBackupReplacesTheFirst)
{
    makeDatabase(data.database(), {"120645001"});
    EXPECT_TRUE(GBackupDB(data.folder() + "/", kDefaultDatabaseName, pr, data.folder(), kDay));
    ASSERT_TRUE(QFileInfo(backup("TENDONbackup2026-12-06.mdb")).isFile());
    EXPECT_EQ(sensorIds(backup("TENDONbackup2026-12-06.mdb")), QStringList({"120645001"}));
    ASSERT_EQ(pr.messages().size(), 1u);
    EXPECT_EQ(pr.messages()[0].text, "Backup was successful");
    EXPECT_EQ(pr.messages()[0].icon, MsgIcon::Information);
    EXPECT_EQ(pr.messages()[0].title, "Quillon's Rockvane");

    runSql(data.database(), "INSERT INTO Sensors (InstrumentID, SensorType) VALUES ('120645002', '45')");
    EXPECT_TRUE(GBackupDB(data.folder() + "/", kDefaultDatabaseName, pr, data.folder(), kDay));
    EXPECT_EQ(backupFileNames(data.database()), QStringList({"TENDONbackup2026-12-06.mdb"}))
        << "one file for the day, and no work file left beside it";
    EXPECT_EQ(sensorIds(backup("TENDONbackup2026-12-06.mdb")), QStringList({"120645001", "120645002"}))
        << "the later copy";
    EXPECT_EQ(checkDatabase(backup("TENDONbackup2026-12-06.mdb")), DatabaseCheck::Good);
}

TEST_F(BackupTest, BackupOfAMissingDatabaseIsReportedAndLogged)
{
    EXPECT_FALSE(GBackupDB(data.folder() + "/", kDefaultDatabaseName, pr, data.folder(), kDay));
    ASSERT_EQ(pr.messages().size(), 1u);
    EXPECT_EQ(pr.messages()[0].text, "Error encountered during backup process of RockvaneTENDON.mdb");
    EXPECT_EQ(pr.messages()[0].icon, MsgIcon::None);
    EXPECT_EQ(pr.messages()[0].title, "Rockvane");
    EXPECT_TRUE(data.readLog().contains(" GBackupDB"));
    EXPECT_FALSE(QFileInfo::exists(backup("TENDONbackup2026-12-06.mdb")));
}

TEST_F(BackupTest, CheckTellsRockvaneDatabasesFromOtherFiles)
{
    const QString dir = data.folder() + "/";
    EXPECT_EQ(checkDatabase(dir + "none.mdb"), DatabaseCheck::Missing);
    EXPECT_EQ(checkDatabase(data.folder()), DatabaseCheck::Missing) << "a folder is no file";

    makeTextFile(dir + "text.mdb");
    EXPECT_EQ(checkDatabase(dir + "text.mdb"), DatabaseCheck::NotDatabase);
    makeTextFile(dir + "empty.mdb", "");
    EXPECT_EQ(checkDatabase(dir + "empty.mdb"), DatabaseCheck::MissingTables)
        << "SQLite takes an empty file for an empty database";

    makeForeignDatabase(dir + "foreign.mdb");
    EXPECT_EQ(checkDatabase(dir + "foreign.mdb"), DatabaseCheck::MissingTables);

    makeDatabase(dir + "good.mdb");
    const QByteArray before = fileBytes(dir + "good.mdb");
    EXPECT_EQ(checkDatabase(dir + "good.mdb"), DatabaseCheck::Good);
    EXPECT_EQ(fileBytes(dir + "good.mdb"), before) << "the check never writes";
    runSql(dir + "good.mdb", "DROP TABLE NetworkConfig");
    EXPECT_EQ(checkDatabase(dir + "good.mdb"), DatabaseCheck::MissingTables) << "all five tables are needed";
}

TEST_F(BackupTest, RestoreCopiesOnlyARockvaneDatabaseOverTheDatabase)
{
    makeDatabase(data.database(), {"120645001", "120645002"});
    const QByteArray current = fileBytes(data.database());
    QDir().mkpath(backupFolder(data.folder()));

    // Not databases, or not Rockvane ones: refused, the database untouched.
    makeTextFile(backup("notes.txt"));
    makeForeignDatabase(backup("foreign.mdb"));
    for (const QString name : {"notes.txt", "foreign.mdb", "gone.mdb"}) {
        pr.clear();
        EXPECT_FALSE(GRestoreDB(data.folder() + "/", kDefaultDatabaseName, name, pr, data.folder())) << name.toStdString();
        ASSERT_EQ(pr.messages().size(), 1u);
        EXPECT_EQ(pr.messages()[0].text, "Error encountered during restore process");
        EXPECT_EQ(fileBytes(data.database()), current) << name.toStdString();
    }
    EXPECT_EQ(data.readLog().count(" G_CompactDB"), 3);

    makeDatabase(backup("TENDONbackup2026-12-01.mdb"), {"120645009"});
    pr.clear();
    EXPECT_TRUE(GRestoreDB(data.folder() + "/", kDefaultDatabaseName, "TENDONbackup2026-12-01.mdb", pr,
                           data.folder()));
    EXPECT_EQ(pr.messageTexts(), QStringList({"Restore was successful"}));
    EXPECT_EQ(sensorIds(data.database()), QStringList({"120645009"}));
    EXPECT_TRUE(QFileInfo::exists(backup("TENDONbackup2026-12-01.mdb"))) << "the backup stays";
    EXPECT_FALSE(QFileInfo::exists(data.database() + ".part"));
}

TEST_F(BackupTest, ARelocatedDatabaseKeepsItsBackupsBesideItUnderItsOwnName)
{
    // Two databases in one shared folder, and the default one: three sets of
    // backups that never overwrite or show each other.
    const QString share = data.folder() + "/share";
    QDir().mkpath(share);
    makeDatabase(share + "/Mine1.mdb", {"110645001"});
    makeDatabase(share + "/Mine2.mdb", {"120645002"});
    makeDatabase(data.database(), {"130645003"});
    EXPECT_EQ(backupFolderOf(share + "/Mine2.mdb"), share + "/TENDONbackup");
    EXPECT_EQ(backupFolderOf(data.database()), backupFolder(data.folder()));
    EXPECT_EQ(backupFileName(kDay, share + "/Mine2.mdb"), "Mine2 TENDONbackup2026-12-06.mdb");
    EXPECT_EQ(backupFileName(kDay, data.database()), "TENDONbackup2026-12-06.mdb");

    EXPECT_TRUE(GBackupDB(share + "/", "Mine1.mdb", pr, data.folder(), kDay));
    EXPECT_TRUE(GBackupDB(share + "/", "Mine2.mdb", pr, data.folder(), kDay));
    EXPECT_TRUE(GBackupDB(data.folder() + "/", kDefaultDatabaseName, pr, data.folder(), kDay));
    EXPECT_EQ(sensorIds(share + "/TENDONbackup/Mine1 TENDONbackup2026-12-06.mdb"), QStringList({"110645001"}));
    EXPECT_EQ(sensorIds(share + "/TENDONbackup/Mine2 TENDONbackup2026-12-06.mdb"), QStringList({"120645002"}));
    EXPECT_EQ(sensorIds(backup("TENDONbackup2026-12-06.mdb")), QStringList({"130645003"}));

    // Work files are never listed; one nobody has written to for long is
    // removed; a file of unknown kind is still listed (the restore refuses it).
    makeTextFile(share + "/TENDONbackup/Mine2 TENDONbackup2026-12-07.mdb.part");
    makeTextFile(share + "/TENDONbackup/Mine2 TENDONbackup2026-12-05.mdb.part");
    QFile old(share + "/TENDONbackup/Mine2 TENDONbackup2026-12-05.mdb.part");
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    old.close();
    makeTextFile(share + "/TENDONbackup/notes.txt");
    EXPECT_EQ(backupFileNames(share + "/Mine2.mdb"), QStringList({"Mine2 TENDONbackup2026-12-06.mdb", "notes.txt"}));
    EXPECT_EQ(backupFileNames(share + "/Mine1.mdb"), QStringList({"Mine1 TENDONbackup2026-12-06.mdb", "notes.txt"}));
    EXPECT_TRUE(QFileInfo::exists(share + "/TENDONbackup/Mine2 TENDONbackup2026-12-07.mdb.part"))
        << "a copy may still be writing it";
    EXPECT_FALSE(QFileInfo::exists(share + "/TENDONbackup/Mine2 TENDONbackup2026-12-05.mdb.part"));
    EXPECT_EQ(backupFileNames(data.database()), QStringList({"TENDONbackup2026-12-06.mdb"}));
}

TEST_F(BackupTest, ABackupOrRestoreWhileAnotherProgramHoldsTheLockChangesNothingAndSaysWhy)
{
    makeDatabase(data.database(), {"120645001"});
    QDir().mkpath(backupFolder(data.folder()));
    makeDatabase(backup("TENDONbackup2026-12-01.mdb"), {"120645009"});
    const QByteArray current = fileBytes(data.database());
    {
        test::LockHolder other(data.database());
        ASSERT_TRUE(other.ok());
        EXPECT_FALSE(GBackupDB(data.folder() + "/", kDefaultDatabaseName, pr, data.folder(), kDay));
        EXPECT_FALSE(GRestoreDB(data.folder() + "/", kDefaultDatabaseName, "TENDONbackup2026-12-01.mdb", pr,
                                data.folder()));
    }
    ASSERT_EQ(pr.messages().size(), 2u);
    EXPECT_EQ(pr.messages()[0].text, "Error encountered during backup process of RockvaneTENDON.mdb\n"
                                     "The database is in use by another program; no backup was made. "
                                     "Try again when it has finished.");
    EXPECT_EQ(pr.messages()[1].text, "Error encountered during restore process\n"
                                     "The database is in use by another program; the database has not been "
                                     "changed. Try again when it has finished.");
    EXPECT_EQ(fileBytes(data.database()), current);
    EXPECT_FALSE(QFileInfo::exists(backup("TENDONbackup2026-12-06.mdb")));
    EXPECT_EQ(backupFileNames(data.database()), QStringList({"TENDONbackup2026-12-01.mdb"}));

    // Once the other program is done, both work.
    pr.clear();
    EXPECT_TRUE(GBackupDB(data.folder() + "/", kDefaultDatabaseName, pr, data.folder(), kDay));
    EXPECT_TRUE(GRestoreDB(data.folder() + "/", kDefaultDatabaseName, "TENDONbackup2026-12-01.mdb", pr,
                           data.folder()));
    EXPECT_EQ(sensorIds(data.database()), QStringList({"120645009"}));
}

TEST_F(BackupTest, RestoreWritesIntoTheDatabaseFileKeepingItsModeAndRefusesADamagedBackup)
{
    makeDatabase(data.database(), {"120645001"});
    QDir().mkpath(backupFolder(data.folder()));
    makeDatabase(backup("TENDONbackup2026-12-01.mdb"), {"120645009"});
    const QByteArray name = QFile::encodeName(data.database());
    struct stat before {};
    ASSERT_EQ(::stat(name.constData(), &before), 0);
    ASSERT_EQ(::chmod(name.constData(), 0444), 0);
    EXPECT_TRUE(GRestoreDB(data.folder() + "/", kDefaultDatabaseName, "TENDONbackup2026-12-01.mdb", pr,
                           data.folder()));
    struct stat after {};
    ASSERT_EQ(::stat(name.constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0444u) << "a read-only database stays read-only";
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place, never renamed over";
    EXPECT_EQ(sensorIds(data.database()), QStringList({"120645009"}));
    ::chmod(name.constData(), 0644);

    // A backup whose pages are damaged never replaces the database.
    const QString bad = backup("TENDONbackup2026-12-02.mdb");
    makeDatabase(bad, {"120645007"});
    runSql(bad, "CREATE TABLE Filler (Notes TEXT)");
    runSql(bad, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                "INSERT INTO Filler SELECT printf('%.500c', 'x') FROM n");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        f.seek(size - 3 * 4096 + 100);
        f.write(QByteArray(2000, '\x5a'));
    }
    ASSERT_FALSE(store::integrityProblem(bad).isEmpty());
    const QByteArray current = fileBytes(data.database());
    pr.clear();
    EXPECT_FALSE(GRestoreDB(data.folder() + "/", kDefaultDatabaseName, "TENDONbackup2026-12-02.mdb", pr,
                            data.folder()));
    EXPECT_EQ(pr.messageTexts(), QStringList({"Error encountered during restore process"}));
    EXPECT_EQ(fileBytes(data.database()), current);
}

TEST_F(BackupTest, RestoreNeverLetsAnotherProgramsHotJournalIntoTheRestoredFile)
{
    // Another program is half-way through a large write (its journal spilled
    // and synced beside the file) when the user restores; then it dies.
    makeDatabase(data.database(), {"120645001"});
    runSql(data.database(), "CREATE TABLE Filler (Notes TEXT)");
    runSql(data.database(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                            "INSERT INTO Filler SELECT printf('%.800c', 'a') FROM n");
    QDir().mkpath(backupFolder(data.folder()));
    makeDatabase(backup("TENDONbackup2026-12-01.mdb"), {"120645009"});
    QProcess other;
    other.start(QStringLiteral(ROCKVANE_JOURNAL_HOLDER),
                {data.database(), QStringLiteral("UPDATE Filler SET Notes = hex(randomblob(600))")});
    ASSERT_TRUE(other.waitForReadyRead(20000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), "ready");
    ASSERT_TRUE(QFileInfo::exists(data.database() + "-journal"));

    EXPECT_FALSE(GRestoreDB(data.folder() + "/", kDefaultDatabaseName, "TENDONbackup2026-12-01.mdb", pr,
                            data.folder()));
    EXPECT_TRUE(pr.messageTexts().value(0).contains("in use by another program"));

    other.kill();
    other.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(data.database() + "-journal")) << "the dead writer's journal is hot";
    // The database is its own last committed state: sound, every reading
    // as it was.
    EXPECT_EQ(store::integrityProblem(data.database()), QString());
    EXPECT_EQ(sensorIds(data.database()), QStringList({"120645001"}));
    EXPECT_EQ(data.rowCount("Filler"), 400);

    // Now the restore goes through, and the restored file is whole.
    pr.clear();
    EXPECT_TRUE(GRestoreDB(data.folder() + "/", kDefaultDatabaseName, "TENDONbackup2026-12-01.mdb", pr,
                           data.folder()));
    EXPECT_EQ(store::integrityProblem(data.database()), QString());
    EXPECT_EQ(sensorIds(data.database()), QStringList({"120645009"}));
    EXPECT_FALSE(data.hasTable("Filler"));
}

TEST(ManualVersion, NewerComparesTheThreeParts)
{
    EXPECT_TRUE(versionNewer("1.3.0", ""));
    EXPECT_TRUE(versionNewer("1.3.0", "garbage"));
    EXPECT_TRUE(versionNewer("1.10.0", "1.9.9"));
    EXPECT_TRUE(versionNewer("2.0.0", "1.99.99"));
    EXPECT_FALSE(versionNewer("1.3.0", "1.3.0"));
    EXPECT_FALSE(versionNewer("1.3.0", "1.3.1"));
    EXPECT_FALSE(versionNewer("", "1.3.0"));
    EXPECT_EQ(programVersion(), QStringLiteral("%1.%2.%3")
                                    .arg(ROCKVANE_VERSION_MAJOR)
                                    .arg(ROCKVANE_VERSION_MINOR)
                                    .arg(ROCKVANE_VERSION_PATCH));
}

TEST(ManualText, IsBuiltIntoTheProgram)
{
    const QString md = manualMarkdown();
    ASSERT_FALSE(md.isEmpty());
    EXPECT_TRUE(md.startsWith("# Rockvane User Manual"));
    for (const char* part : {"Backup Database", "Restore from Backup", "Change Database Location",
                             "TENDONbackup2026-12-06.mdb", "tendon_location.txt", "TENDON_logfile.txt",
                             "RockvaneManual.pdf", "stretch(k)", "disp(k)"})
        EXPECT_TRUE(md.contains(QString::fromLatin1(part))) << part;
}

TEST(ServerBackupNames, ASiteOnAServerHasItsBackupsInTheDataFolderUnderItsDatabasesName)
{
    const QString folder = QStringLiteral("/home/eng/Documents/Quillon/Rockvane");
    // A file is its own owner; a server's stand-in is named after its database.
    EXPECT_EQ(backupOwner("/srv/Mine2.mdb", folder), "/srv/Mine2.mdb");
    EXPECT_EQ(backupOwner("postgresql://eng:Secret@db.mine.local:5432/north_pit?sslmode=require", folder),
              folder + "/north_pit.mdb");
    EXPECT_EQ(backupFolderOf(backupOwner("postgresql://eng@db/north_pit", folder)), backupFolder(folder));
    EXPECT_EQ(backupFileName(QDate(2026, 12, 6), backupOwner("postgresql://eng@db/north_pit", folder)),
              "north_pit TENDONbackup2026-12-06.mdb");
    // Without a database name the server takes the user's.
    EXPECT_EQ(backupOwner("postgresql://surveyor@db", folder), folder + "/surveyor.mdb");
    // Never a name that would pass for the default database's own backups,
    // nor one that leaves the folder.
    EXPECT_EQ(backupFileName(QDate(2026, 12, 6), backupOwner("postgresql://eng@db/RockvaneTENDON", folder)),
              "RockvaneTENDON-server TENDONbackup2026-12-06.mdb");
    EXPECT_EQ(backupOwner("postgresql://eng@db/..%2F..%2Fetc", folder), folder + "/server.._.._etc.mdb");
}
