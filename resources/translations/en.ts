<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The English interface is the source text; this catalogue holds only the
     singular and plural forms of the texts that count something. -->
<TS version="2.1" language="en_US">
<context>
    <name>LinkWatch</name>
    <message numerus="yes">
        <source>%n change(s) the device had not confirmed were not applied.</source>
        <translation>
            <numerusform>%n change the device had not confirmed was not applied.</numerusform>
            <numerusform>%n changes the device had not confirmed were not applied.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ParamWindow</name>
    <message numerus="yes">
        <source>The profile upgrade is incomplete: %n profile(s) could not be written to the device. The others were written and saved.</source>
        <translation>
            <numerusform>The profile upgrade is incomplete: %n profile could not be written to the device. The others were written and saved.</numerusform>
            <numerusform>The profile upgrade is incomplete: %n profiles could not be written to the device. The others were written and saved.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SettingsTransfer</name>
    <message numerus="yes">
        <source>The device did not take %n field(s); it keeps its own value (device -&gt; file):</source>
        <translation>
            <numerusform>The device did not take %n field; it keeps its own value (device -&gt; file):</numerusform>
            <numerusform>The device did not take %n fields; it keeps its own values (device -&gt; file):</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Nothing written: the file holds no value the device could take for the %n differing field(s) (shown as -, or beyond what the device sent).</source>
        <translation>
            <numerusform>Nothing written: the file holds no value the device could take for the %n differing field (shown as -, or beyond what the device sent).</numerusform>
            <numerusform>Nothing written: the file holds no value the device could take for the %n differing fields (shown as -, or beyond what the device sent).</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kivo::ComparisonDialog</name>
    <message numerus="yes">
        <source>No differences: all %n field(s) hold the same values.</source>
        <translation>
            <numerusform>No differences: the %n field holds the same value.</numerusform>
            <numerusform>No differences: all %n fields hold the same values.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n field(s) differ; they are highlighted.</source>
        <translation>
            <numerusform>%1 of %n field differs; it is highlighted.</numerusform>
            <numerusform>%1 of %n fields differ; they are highlighted.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Restored: %n field(s) written, saved to the device&apos;s memory and read back.</source>
        <translation>
            <numerusform>Restored: %n field written, saved to the device&apos;s memory and read back.</numerusform>
            <numerusform>Restored: %n fields written, saved to the device&apos;s memory and read back.</numerusform>
        </translation>
    </message>
</context>
</TS>
