<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>StartWindow</name>
    <message>
        <source>Devices found as below: </source>
        <translation>找到如下KIVO设备:</translation>
    </message>
    <message>
        <source>   No KIVO device found!</source>
        <translation>   没有连接KIVO设备!</translation>
    </message>
    <message>
        <source>Please make sure the driver has been installed.</source>
        <translation>   请确保驱动已经安装。</translation>
    </message>
    <message>
        <source>Scanning: </source>
        <translation>正在扫描: </translation>
    </message>
    <message>
        <source>Connecting </source>
        <translation>正在连接 </translation>
    </message>
    <message>
        <source>KIVO Assistant</source>
        <translation>KIVO 助手</translation>
    </message>
    <message>
        <source>KIVO gimbal %1</source>
        <translation>KIVO 稳定器 %1</translation>
    </message>
    <message>
        <source>%1 boot loader</source>
        <translation>%1 引导程序</translation>
    </message>
    <message>
        <source>KIVO gimbal (2nd generation) %1</source>
        <translation>KIVO 稳定器(第二代) %1</translation>
    </message>
    <message>
        <source>Found %1 on %2</source>
        <translation>在 %2 上找到 %1</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Select upgrade version</source>
        <translation>选择升级版本</translation>
    </message>
    <message>
        <source>Stable</source>
        <translation>稳定版</translation>
    </message>
    <message>
        <source>Development</source>
        <translation>开发版</translation>
    </message>
</context>
<context>
    <name>ConnectSerial</name>
    <message>
        <source>command line</source>
        <translation>命令行指定</translation>
    </message>
</context>
</TS>
