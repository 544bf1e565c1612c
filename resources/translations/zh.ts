<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>StartWindow</name>
    <message>
        <source>Devices found as below: </source>
        <translation>找到如下KIVO设备:</translation>
    </message>
</context>
</TS>
