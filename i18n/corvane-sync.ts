<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>ApiService</name>
    <message>
        <source>The server&apos;s reply could not be read in the character set it names.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent an unexpected reply (HTTP %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s reply is larger than %1 MB, the most this application accepts.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppButton</name>
    <message>
        <source>Working</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppDateField</name>
    <message>
        <source>Type a date like %1 or 31/12/2024</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A date, such as 31 Dec 2024 or 31/12/2024</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select date</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppDropdown</name>
    <message>
        <source>Nothing chosen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppPage</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppSettings</name>
    <message>
        <source>The back-office address &quot;%1&quot; is not a valid web address.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppShell</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppSidebar</name>
    <message>
        <source>Get from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Masters from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Masters to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto sync from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto sync to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvane Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Companies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AuthService</name>
    <message>
        <source>Login failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent an unexpected reply.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not return a login token.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AutoSyncController</name>
    <message>
        <source>Choose voucher types in Settings first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select both dates.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync already running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 voucher type%2 will be %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AutoSyncFromTallyView</name>
    <message>
        <source>Auto sync from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imports every voucher type chosen in Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AutoSyncScreen</name>
    <message>
        <source>No voucher types are selected yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Period</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syncing…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finished</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 needs attention</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 need attention</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tip: keep Tally open while the sync is running.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AutoSyncToTallyView</name>
    <message>
        <source>Auto sync to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sends every voucher type chosen in Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading voucher types…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load ZELVO data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>This text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> See --help.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CompaniesModel</name>
    <message>
        <source>Unnamed company</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CustomSnackBar</name>
    <message>
        <source>Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DatePickerDialog</name>
    <message>
        <source>Previous month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next month</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Detached</name>
    <message>
        <source>an error of an unknown kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something went wrong</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DetailsController</name>
    <message>
        <source>Failed to fetch vouchers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select a voucher type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select both dates.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All stock groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check the form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No vouchers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not fetch vouchers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All %1 already in Tally.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZELVO returned no vouchers for this selection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 vouchers from %2 to %3 will be created in Tally.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> %1 of the %2 are already in Tally and are left out.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send to Tally?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent to Tally, references not saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally reported problems</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DetailsView</name>
    <message>
        <source>Send to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review ZELVO vouchers, or push a whole period to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading voucher types…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load ZELVO data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What do you want to send?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick the voucher type and the period</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voucher type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stock group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View vouchers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send all to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ElapsedTime</name>
    <message>
        <source>%1 elapsed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Took %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ErrorResponse</name>
    <message>
        <source>The server sent an error that could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GetFromTallyController</name>
    <message>
        <source>Same voucher type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select a Tally voucher type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voucher type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select both dates.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading %1 vouchers from Tally…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally has no %1 vouchers between %2 and %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import into ZELVO?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 found in Tally (%3, %4 – %5).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importing into ZELVO…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 vouchers were sent to ZELVO.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GetFromTallyView</name>
    <message>
        <source>Get from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bring vouchers and masters from Tally into ZELVO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to Tally…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vouchers to import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick the Tally voucher type and the period</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally voucher type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save in ZELVO as</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HomeController</name>
    <message>
        <source>Version %1 is available (you have %2). Please update to keep syncing reliably.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HomeView</name>
    <message>
        <source>Company</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Companies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a company to sync with Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search companies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading companies…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load companies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 companies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No companies found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Companies linked to your account will appear here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update now</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImportResultCard</name>
    <message>
        <source>Tally response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs attention</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Altered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Errors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally sent an unexpected reply, so the result could not be confirmed. Check Tally before sending again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImportResultDialog</name>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InventoryVouchersController</name>
    <message>
        <source>Stock vouchers</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InventoryVouchersView</name>
    <message>
        <source>No. / date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From / to location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amounts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally is not reachable, so sending will fail. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search number or location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick every row shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 vouchers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No vouchers to show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try a different period or clear the search.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick voucher %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send as (Tally voucher type)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send to Tally</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemFromTallyView</name>
    <message>
        <source>Items from Tally</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LedgerFromTallyView</name>
    <message>
        <source>Ledgers from Tally</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LocalStorageService</name>
    <message>
        <source>Settings could not be saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your system&apos;s secure password storage is not available, so your sign-in is kept only until Corvane Sync is closed. You will need to sign in again next time.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginController</name>
    <message>
        <source>Enter your email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login failed. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginView</name>
    <message>
        <source>Corvane Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep Tally and ZELVO in step — without the copy and paste.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bring vouchers and masters in from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send ZELVO vouchers to Tally in one click</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto sync every voucher type you choose</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in to continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Corvane Sync</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MasterController</name>
    <message>
        <source>Fetching %1 from ZELVO…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not fetch %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZELVO has no %1 to send.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send %1 to Tally?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Existing records with the same name are updated in Tally.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending to Tally…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ledger group structure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ledgers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parties, banks, income and expense heads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Units</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Units of measure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stock locations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Godowns and branches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stock groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Item categories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stock items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Products with units and rates</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MasterFromTallyView</name>
    <message>
        <source>Masters from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare Tally masters with ZELVO and send what is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stock items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See which items are new or changed in Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ledgers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See which ledgers are new or changed in Tally</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MasterSyncController</name>
    <message>
        <source>Everything</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New or changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Links not saved in ZELVO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick the %1 you want to send.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending %1 of %2…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 sent to ZELVO.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MasterSyncScreen</name>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Result</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally %1 compared with ZELVO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reload from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comparing %1 with Tally…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New or changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick every row shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything in Tally is already up to date in ZELVO.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No %1 match your filters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed in Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send selected to ZELVO</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MasterView</name>
    <message>
        <source>Masters to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send ZELVO master data to Tally. Do groups and ledgers first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last result: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send to Tally</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MultiSelectChips</name>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No matches</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PageFrame</name>
    <message>
        <source>Company</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Presence</name>
    <message>
        <source>%1 already in Tally</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchField</name>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SessionScreens</name>
    <message>
        <source>Signing out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finishing the sync under way first…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign out?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You will need to sign in again to use the app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsController</name>
    <message>
        <source>Enter a port between 1 and 65535.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally answered on port %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection and auto sync options for this company</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port Tally listens on (default 9000)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voucher types to get from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used by “Auto sync from Tally”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally has no voucher types</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect to Tally to see its voucher types</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voucher types to send to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used by “Auto sync to Tally”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No voucher types found in ZELVO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Tally references after sending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>After vouchers are sent to Tally, read back their GUID and alter ID and store them in ZELVO.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SplashView</name>
    <message>
        <source>Corvane Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally ⇄ ZELVO</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SyncFromTallyRun</name>
    <message>
        <source>Reading from Tally…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No vouchers in this period</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importing %1 into ZELVO…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 imported</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SyncProgressList</name>
    <message>
        <source>Waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs attention</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SyncRun</name>
    <message>
        <source>Not synced – the sync was stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skipped – Tally is not reachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The application is closing.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SyncToTallyRun</name>
    <message>
        <source>Fetching from ZELVO…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No vouchers in this period</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking Tally…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All %1 already in Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving Tally references…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, but references not saved: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing %1 vouchers…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZELVO returned an empty file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending to Tally…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent to Tally (%1), but references not saved: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TallyClient</name>
    <message>
        <source>Unexpected problem while talking to Tally: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally sent a reply that could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally refused the request.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No company is open in Tally. Open the company in Tally, then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open &apos;%1&apos; in Tally (it is not loaded), then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (Tally: %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally refused the request: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally&apos;s reply is larger than %1 MB, the most this application accepts (port %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally did not answer in time (port %1). Check that Tally is open and not busy.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TallyImportResult</name>
    <message>
        <source>Tally sent an unexpected reply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Altered %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignored %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Errors %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exceptions %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TallyService</name>
    <message>
        <source>The server&apos;s reply was cut short.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load companies.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to fetch vouchers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent an unexpected reply.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to fetch the voucher XML.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not fetch the master data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import into ZELVO failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save Tally references in ZELVO.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not update ledger references.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not update item references.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not send ledger.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not send item.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Try again; if it keeps failing, contact your ZELVO administrator.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VoucherReferences</name>
    <message>
        <source>%1 %2 not saved: Tally holds %3 vouchers numbered %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>references not saved: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VoucherReview</name>
    <message>
        <source>Same voucher type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 will be created in Tally.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick the vouchers you want to send.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not prepare vouchers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZELVO returned no data for the selection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send to Tally?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent, but references not saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>. Check them in Tally.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some references not saved</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VouchersController</name>
    <message>
        <source>Vouchers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking in Tally… %1 / %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All staff</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already in Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not in Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vouchers the check had not reached keep their earlier status.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally status updated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checked</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VouchersView</name>
    <message>
        <source>No. / date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debit / credit ledger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debit ledger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Credit ledger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Staff</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check in Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally is not reachable, so sending and status checks will fail. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search number or ledger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking in Tally…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick every row shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 vouchers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No vouchers to show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try a different period or clear the filters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick voucher %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not in Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send as (Tally voucher type)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send to Tally</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>corvane-sync-cli</name>
    <message>
        <source>Give --email and the password on standard input.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password could not be read from standard input.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-in failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed in as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>to Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>from Tally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2 to %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load the voucher types: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped before the sync began: nothing was sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopping after the write in flight…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not signed in: run corvane-sync-cli sign-in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed out by the back office: sign in again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No voucher types are chosen for %1: choose them in the application&apos;s Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name a command. See --help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown command: %1. See --help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name the company: --company KEY (see the companies command).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give either --days or --from and --to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--days takes a number of days from 1 to 3660.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dates are written yyyy-MM-dd, such as 2024-06-30.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--from is after --to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E-mail to sign in with.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The company&apos;s business key.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First day, yyyy-MM-dd.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last day, yyyy-MM-dd.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The N days up to and including today.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One JSON object per line.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>corvane-tally</name>
    <message>
        <source>The port is a number from 1 to 65535.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name either --port or --file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--%1 takes a date as yyyy-MM-dd.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name a command.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many arguments: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tally&apos;s port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A saved reply.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A voucher type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First day.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last day.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
