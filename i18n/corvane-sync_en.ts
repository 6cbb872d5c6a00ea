<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AutoSyncController</name>
    <message numerus="yes">
        <source>%n voucher type(s) will be %1</source>
        <translation>
            <numerusform>%n voucher type will be %1</numerusform>
            <numerusform>%n voucher types will be %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AutoSyncScreen</name>
    <message numerus="yes">
        <source>%n need(s) attention</source>
        <translation>
            <numerusform>%n needs attention</numerusform>
            <numerusform>%n need attention</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GetFromTallyController</name>
    <message numerus="yes">
        <source>%n voucher(s) found in Tally (%1, %2 – %3).</source>
        <translation>
            <numerusform>%n voucher found in Tally (%1, %2 – %3).</numerusform>
            <numerusform>%n vouchers found in Tally (%1, %2 – %3).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of these are already in ZELVO and will be left out.</source>
        <translation>
            <numerusform>%n of these is already in ZELVO and will be left out.</numerusform>
            <numerusform>%n of these are already in ZELVO and will be left out.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n voucher(s) were sent to ZELVO.</source>
        <translation>
            <numerusform>%n voucher was sent to ZELVO.</numerusform>
            <numerusform>%n vouchers were sent to ZELVO.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HomeView</name>
    <message numerus="yes">
        <source>%1 of %n company(s)</source>
        <translation>
            <numerusform>%1 of %n company</numerusform>
            <numerusform>%1 of %n companies</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>InventoryVouchersView</name>
    <message numerus="yes">
        <source>%1 of %n voucher(s)</source>
        <translation>
            <numerusform>%1 of %n voucher</numerusform>
            <numerusform>%1 of %n vouchers</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MasterSyncController</name>
    <message numerus="yes">
        <source>%n ledger(s) sent to ZELVO.</source>
        <translation>
            <numerusform>%n ledger sent to ZELVO.</numerusform>
            <numerusform>%n ledgers sent to ZELVO.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) sent to ZELVO.</source>
        <translation>
            <numerusform>%n item sent to ZELVO.</numerusform>
            <numerusform>%n items sent to ZELVO.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ReconcileRun</name>
    <message numerus="yes">
        <source>Fetching %n voucher(s)&apos; Tally XML from ZELVO…</source>
        <translation>
            <numerusform>Fetching %n voucher&apos;s Tally XML from ZELVO…</numerusform>
            <numerusform>Fetching %n vouchers&apos; Tally XML from ZELVO…</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ReconcileView</name>
    <message numerus="yes">
        <source>All %n voucher(s) are in step</source>
        <translation>
            <numerusform>The %n voucher is in step</numerusform>
            <numerusform>All %n vouchers are in step</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n voucher(s) are not in step</source>
        <translation>
            <numerusform>%1 of %n voucher is not in step</numerusform>
            <numerusform>%1 of %n vouchers are not in step</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n voucher(s) not in step shown</source>
        <translation>
            <numerusform>%1 of %n voucher not in step shown</numerusform>
            <numerusform>%1 of %n vouchers not in step shown</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncToTallyRun</name>
    <message numerus="yes">
        <source>Preparing %n voucher(s)…</source>
        <translation>
            <numerusform>Preparing %n voucher…</numerusform>
            <numerusform>Preparing %n vouchers…</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VoucherReferences</name>
    <message numerus="yes">
        <source>%n reference(s) not saved: Tally holds %1 vouchers numbered %2</source>
        <translation>
            <numerusform>%n reference not saved: Tally holds %1 vouchers numbered %2</numerusform>
            <numerusform>%n references not saved: Tally holds %1 vouchers numbered %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n reference(s) not saved: Tally gave the same GUID to another voucher (the same number on the same day)</source>
        <translation>
            <numerusform>%n reference not saved: Tally gave the same GUID to another voucher (the same number on the same day)</numerusform>
            <numerusform>%n references not saved: Tally gave the same GUID to another voucher (the same number on the same day)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VoucherReview</name>
    <message numerus="yes">
        <source>%n voucher(s) will be created in Tally.</source>
        <translation>
            <numerusform>%n voucher will be created in Tally.</numerusform>
            <numerusform>%n vouchers will be created in Tally.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> %n of them may already be in Tally: Tally did not answer when they were last sent, and they would be created again. Check Tally before sending again.</source>
        <translation>
            <numerusform> %n of them may already be in Tally: Tally did not answer when they were last sent, and they would be created again. Check Tally before sending again.</numerusform>
            <numerusform> %n of them may already be in Tally: Tally did not answer when they were last sent, and they would be created again. Check Tally before sending again.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VouchersController</name>
    <message numerus="yes">
        <source> %n of them are already in Tally (found by the last check, or carrying a Tally reference) and will be created again.</source>
        <translation>
            <numerusform> %n of them is already in Tally (found by the last check, or carrying a Tally reference) and will be created again.</numerusform>
            <numerusform> %n of them are already in Tally (found by the last check, or carrying a Tally reference) and will be created again.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VouchersView</name>
    <message numerus="yes">
        <source>%1 of %n voucher(s)</source>
        <translation>
            <numerusform>%1 of %n voucher</numerusform>
            <numerusform>%1 of %n vouchers</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>corvane-sync-cli</name>
    <message numerus="yes">
        <source>%n voucher(s) reconciled</source>
        <translation>
            <numerusform>%n voucher reconciled</numerusform>
            <numerusform>%n vouchers reconciled</numerusform>
        </translation>
    </message>
</context>
</TS>
