<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AutoturnHelper</name>
    <message>
        <source>Info</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Error: open file failed. </source>
        <translation>错误：打开文件失败。</translation>
    </message>
</context>
<context>
    <name>ConnectSerial</name>
    <message>
        <source>command line</source>
        <translation>命令行指定</translation>
    </message>
</context>
<context>
    <name>Helper</name>
    <message>
        <source>Info</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Error: open file failed. </source>
        <translation>错误：打开文件失败。</translation>
    </message>
</context>
<context>
    <name>kivo::LiveRecorder</name>
    <message>
        <source>Cannot create the file %1: %2</source>
        <translation>无法创建文件 %1：%2</translation>
    </message>
    <message>
        <source>Cannot write the file %1: %2</source>
        <translation>无法写入文件 %1：%2</translation>
    </message>
</context>
<context>
    <name>kivo::LiveRecording</name>
    <message>
        <source>The device is not connected: nothing to record.</source>
        <translation>设备未连接，没有可记录的数据。</translation>
    </message>
</context>
<context>
    <name>LiveData</name>
    <message>
        <source>Attitude</source>
        <translation>姿态</translation>
    </message>
    <message>
        <source>Gyroscope</source>
        <translation>陀螺仪</translation>
    </message>
    <message>
        <source>Motor power</source>
        <translation>电机功率</translation>
    </message>
    <message>
        <source>Machine angle</source>
        <translation>机械角度</translation>
    </message>
    <message>
        <source>IMU temperature</source>
        <translation>IMU 温度</translation>
    </message>
    <message>
        <source>Joystick</source>
        <translation>摇杆</translation>
    </message>
    <message>
        <source>Accelerometer</source>
        <translation>加速度计</translation>
    </message>
    <message>
        <source>Accelerometer bias</source>
        <translation>加速度计偏置</translation>
    </message>
    <message>
        <source>Gyroscope bias</source>
        <translation>陀螺仪偏置</translation>
    </message>
    <message>
        <source>Euler angle</source>
        <translation>欧拉角</translation>
    </message>
    <message>
        <source>Mechanical angle</source>
        <translation>机械角度</translation>
    </message>
    <message>
        <source>Motor torque</source>
        <translation>电机力矩</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>俯仰</translation>
    </message>
    <message>
        <source>Roll</source>
        <translation>横滚</translation>
    </message>
    <message>
        <source>Yaw</source>
        <translation>航向</translation>
    </message>
</context>
<context>
    <name>ParamWindow</name>
    <message>
        <source>Gimbal</source>
        <translation>稳定器</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>功能</translation>
    </message>
    <message>
        <source>Motor On/Off</source>
        <translation>电机开关</translation>
    </message>
    <message>
        <source>Machine Angle</source>
        <translation>机械角度</translation>
    </message>
    <message>
        <source>Pit</source>
        <translation>俯仰</translation>
    </message>
    <message>
        <source>Rol</source>
        <translation>横滚</translation>
    </message>
    <message>
        <source>Yaw</source>
        <translation>航向</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>功率</translation>
    </message>
    <message>
        <source>End Point</source>
        <translation>限位</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大</translation>
    </message>
    <message>
        <source>Follow</source>
        <translation>跟随</translation>
    </message>
    <message>
        <source>Accel</source>
        <translation>加速度</translation>
    </message>
    <message>
        <source>Dead Angle</source>
        <translation>死区角度</translation>
    </message>
    <message>
        <source>Smoothing</source>
        <translation>平滑</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Read All</source>
        <translation>全部读取</translation>
    </message>
    <message>
        <source>Control</source>
        <translation>控制</translation>
    </message>
    <message>
        <source>Follow Speed Toggle Presets</source>
        <translation>跟随速度切换预设</translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>快</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Slow</source>
        <translation>慢</translation>
    </message>
    <message>
        <source>Ctrl Speed Toggle Presets</source>
        <translation>控制速度切换预设</translation>
    </message>
    <message>
        <source>Deadband</source>
        <translation>死区</translation>
    </message>
    <message>
        <source>Dovad</source>
        <translation>Dovad</translation>
    </message>
    <message>
        <source>Max speed</source>
        <translation>最大速度</translation>
    </message>
    <message>
        <source>Angle Offset</source>
        <translation>角度偏移</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>校准</translation>
    </message>
    <message>
        <source>Motor</source>
        <translation>电机</translation>
    </message>
    <message>
        <source>Simple Gyroscope Calibration</source>
        <translation>简易陀螺仪校准</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Simple Accelerometer Calibration</source>
        <translation>简易加速度计校准</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>KIVO Info</source>
        <translation>KIVO 信息</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>固件版本</translation>
    </message>
    <message>
        <source>Boot Delay</source>
        <translation>开机延时</translation>
    </message>
    <message>
        <source>Battery Info</source>
        <translation>电池信息</translation>
    </message>
    <message>
        <source>Battery Scale</source>
        <translation>电池电量</translation>
    </message>
    <message>
        <source>Imu Info</source>
        <translation>IMU 信息</translation>
    </message>
    <message>
        <source>Imu Temperature</source>
        <translation>IMU 温度</translation>
    </message>
    <message>
        <source>Tarvek Info</source>
        <translation>Tarvek 信息</translation>
    </message>
    <message>
        <source>Company Name</source>
        <translation>公司名称</translation>
    </message>
    <message>
        <source>Tarvek Technology Co., Ltd.</source>
        <translation>Tarvek 科技有限公司</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>电子邮箱</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>网站</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>配置文件</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>相机</translation>
    </message>
    <message>
        <source>Upgrade Profile</source>
        <translation>升级配置文件</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>监视</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>角度</translation>
    </message>
    <message>
        <source>Gyro</source>
        <translation>陀螺仪</translation>
    </message>
    <message>
        <source>© 2026 Tarvek Ltd.
All rights reserved.</source>
        <translation>© 2026 Tarvek 有限公司
保留所有权利。</translation>
    </message>
    <message>
        <source>  Simple calibration is recommended!</source>
        <translation>  建议进行简易校准!</translation>
    </message>
    <message>
        <source>Gyro Pit</source>
        <translation>陀螺仪俯仰</translation>
    </message>
    <message>
        <source>Gyro Rol</source>
        <translation>陀螺仪横滚</translation>
    </message>
    <message>
        <source>Gyro Yaw</source>
        <translation>陀螺仪航向</translation>
    </message>
    <message>
        <source>Motor Pit</source>
        <translation>电机俯仰</translation>
    </message>
    <message>
        <source>Motor Rol</source>
        <translation>电机横滚</translation>
    </message>
    <message>
        <source>Motor Yaw</source>
        <translation>电机航向</translation>
    </message>
    <message>
        <source>Joy Pit:</source>
        <translation>摇杆俯仰:</translation>
    </message>
    <message>
        <source>Joy Rol:</source>
        <translation>摇杆横滚:</translation>
    </message>
    <message>
        <source>Joy Yaw:</source>
        <translation>摇杆航向:</translation>
    </message>
    <message>
        <source>  Simple gyroscope calibration start.</source>
        <translation>  简易陀螺仪校准开始。</translation>
    </message>
    <message>
        <source>Please keep the device stable as shown in the picture before clicking &quot;OK&quot;.</source>
        <translation>请按图示保持设备稳定，然后点击“确定”。</translation>
    </message>
    <message>
        <source>  The Simple accelerometer calibration failure : the device is unstable.</source>
        <translation>  简易加速度计校准失败：设备不稳定。</translation>
    </message>
    <message>
        <source>  The Simple accelerometer calibration failure : data saving failed.</source>
        <translation>  简易加速度计校准失败：数据保存失败。</translation>
    </message>
    <message>
        <source>  The Simple accelerometer calibration success.</source>
        <translation>  简易加速度计校准成功。</translation>
    </message>
    <message>
        <source>  The Simple gyroscope calibration failure : the imu does not keep still.</source>
        <translation>  简易陀螺仪校准失败：IMU 未保持静止。</translation>
    </message>
    <message>
        <source>  The Simple gyroscope calibration failure : data saving failed.</source>
        <translation>  简易陀螺仪校准失败：数据保存失败。</translation>
    </message>
    <message>
        <source>  The Simple gyroscope calibration success.</source>
        <translation>  简易陀螺仪校准成功。</translation>
    </message>
    <message>
        <source>Do you need to reset the parameters? All your change will lose.</source>
        <translation>确定要重置参数吗？所有修改都将丢失。</translation>
    </message>
    <message>
        <source>info</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Can&apos;t find the Profile file.</source>
        <translation>找不到配置文件。</translation>
    </message>
    <message>
        <source>failed to open the</source>
        <translation>无法打开第</translation>
    </message>
    <message>
        <source>th profile</source>
        <translation>个配置文件</translation>
    </message>
    <message>
        <source>Load profile failed.</source>
        <translation>加载配置文件失败。</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Your parameters is upgrade Success!</source>
        <translation>参数升级成功!</translation>
    </message>
    <message>
        <source>The device was disconnected: the profile upgrade stopped. Upgrade the profiles again once it is back.</source>
        <translation>设备已断开连接，参数配置升级已停止。请在设备重新连接后再次升级。</translation>
    </message>
    <message numerus="yes">
        <source>The profile upgrade is incomplete: %n profile(s) could not be written to the device. The others were written and saved.</source>
        <translation>
            <numerusform>参数配置升级未完成：有 %n 个配置文件未能写入设备。其余配置文件已写入并保存。</numerusform>
        </translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Keep Going</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>停止并关闭</translation>
    </message>
    <message>
        <source>Stop it and close the window?</source>
        <translation>要停止并关闭窗口吗？</translation>
    </message>
    <message>
        <source>The device is restoring its default parameters. If you close now, it keeps the defaults, but the console does not read them back.</source>
        <translation>设备正在恢复默认参数。如果现在关闭，设备仍会保留默认参数，但软件不会再读回这些参数。</translation>
    </message>
    <message>
        <source>The profile upgrade is running: %1 of %2 profiles are written and saved in the device. If you stop it now, the others keep their old contents and the camera and profile choices are not reset. Run the profile upgrade again to write them all.</source>
        <translation>正在升级配置文件：%2 个配置文件中已有 %1 个写入并保存到设备。如果现在停止，其余配置文件保持原来的内容，相机和配置的选择也不会复位。请再次升级配置文件以全部写入。</translation>
    </message>
</context>
<context>
    <name>PlotWindow</name>
    <message>
        <source>Live plot</source>
        <translation>实时曲线</translation>
    </message>
    <message>
        <source>Recording to %1: %2 rows</source>
        <translation>正在记录到 %1：%2 行</translation>
    </message>
    <message>
        <source>The device is disconnected.</source>
        <translation>设备已断开。</translation>
    </message>
    <message>
        <source>Check an axis to draw its curve. The number beside it is the latest value the device sent, shown as the console shows it.</source>
        <translation>勾选一个轴即绘制它的曲线。旁边的数字是设备发来的最新数值，显示方式与控制台相同。</translation>
    </message>
    <message>
        <source>Time window:</source>
        <translation>时间窗口：</translation>
    </message>
    <message>
        <source> s</source>
        <translation> 秒</translation>
    </message>
    <message>
        <source>How many seconds of data the plots show, from 10 to 60.</source>
        <translation>曲线显示最近多少秒的数据，10 到 60 秒。</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Freezes the curves; the data keeps arriving and a recording goes on. While paused, drag a plot to move along the time axis, turn the mouse wheel over it to zoom in or out of time, or drag it with the right button to zoom.</source>
        <translation>冻结曲线；数据照常接收，正在进行的记录也不会中断。暂停时，拖动曲线图可沿时间轴移动，在图上滚动鼠标滚轮可放大或缩小时间轴，按住右键拖动也可缩放。</translation>
    </message>
    <message>
        <source>Record…</source>
        <translation>记录…</translation>
    </message>
    <message>
        <source>Writes every live record to a CSV file that a spreadsheet opens: the time in seconds and one column per value, until you press Stop or the device is disconnected.</source>
        <translation>把每条实时数据写入可用电子表格打开的 CSV 文件：时间（秒）以及每个数值一列，直到按下“停止”或设备断开。</translation>
    </message>
    <message>
        <source>Check the values to plot on the left.</source>
        <translation>请在左侧勾选要绘制的数值。</translation>
    </message>
    <message>
        <source>Time (s)</source>
        <translation>时间（秒）</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Record live data</source>
        <translation>记录实时数据</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV 文件 (*.csv)</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Recorded %1 rows to %2</source>
        <translation>已记录 %1 行到 %2</translation>
    </message>
    <message>
        <source>The device was disconnected, so the recording stopped.
The file %1 keeps the %2 rows recorded.</source>
        <translation>设备已断开，记录已停止。
文件 %1 保留了已记录的 %2 行。</translation>
    </message>
    <message>
        <source>The recording stopped: %1
The file keeps the %2 rows written before.</source>
        <translation>记录已停止：%1
文件保留了此前写入的 %2 行。</translation>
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
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>是(&amp;Y)</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>否(&amp;N)</translation>
    </message>
</context>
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
    <message>
        <source>no permission: join the dialout group, or install the udev rule</source>
        <translation>无权限：请加入 dialout 组，或安装 udev 规则</translation>
    </message>
    <message>
        <source>busy: another program holds it (ModemManager?)</source>
        <translation>被占用：另一个程序正在使用该端口（ModemManager？）</translation>
    </message>
    <message>
        <source>unplugged while it was being opened</source>
        <translation>打开时设备已被拔出</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>找不到该端口</translation>
    </message>
    <message>
        <source>cannot be opened as a serial port</source>
        <translation>无法作为串口打开</translation>
    </message>
    <message>
        <source>On Linux:</source>
        <translation>在 Linux 上：</translation>
    </message>
    <message>
        <source> - join the dialout group, or install the package&apos;s udev rule</source>
        <translation> - 加入 dialout 组，或安装软件包中的 udev 规则</translation>
    </message>
    <message>
        <source> - stop ModemManager, which may hold the port</source>
        <translation> - 停止可能占用端口的 ModemManager</translation>
    </message>
    <message>
        <source> - name the port: --port /dev/ttyUSB0</source>
        <translation> - 指定端口：--port /dev/ttyUSB0</translation>
    </message>
</context>
<context>
    <name>BootWindow</name>
    <message>
        <source>KIVO Upgrade</source>
        <translation>KIVO 固件升级</translation>
    </message>
    <message>
        <source>The current version:</source>
        <translation>当前版本:</translation>
    </message>
    <message>
        <source>The latest version:</source>
        <translation>最新版本:</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Connecting server...</source>
        <translation>正在连接服务器...</translation>
    </message>
    <message>
        <source>Connect Success.</source>
        <translation>连接成功。</translation>
    </message>
    <message>
        <source>Loading Firmware...</source>
        <translation>正在下载固件...</translation>
    </message>
    <message>
        <source>Load Success.</source>
        <translation>下载成功。</translation>
    </message>
    <message>
        <source>Upgrading...</source>
        <translation>正在升级...</translation>
    </message>
    <message>
        <source>Firmware Upgrade Complete.</source>
        <translation>固件升级完成。</translation>
    </message>
    <message>
        <source>Power Off The Gimbal</source>
        <translation>请关闭稳定器电源</translation>
    </message>
    <message>
        <source>Please power off the gimbal first.</source>
        <translation>请先关闭稳定器的电源。</translation>
    </message>
    <message>
        <source>Wrong KIVO Type!</source>
        <translation>KIVO 型号错误!</translation>
    </message>
    <message>
        <source>Wrong KIVO Type.</source>
        <translation>KIVO 型号错误。</translation>
    </message>
    <message>
        <source>Connection Error1</source>
        <translation>连接错误1</translation>
    </message>
    <message>
        <source>Can not connect to the server(1).</source>
        <translation>无法连接服务器(1)。</translation>
    </message>
    <message>
        <source>Connection Error2</source>
        <translation>连接错误2</translation>
    </message>
    <message>
        <source>Can not connect to the server(2).</source>
        <translation>无法连接服务器(2)。</translation>
    </message>
    <message>
        <source>Connection Error3</source>
        <translation>连接错误3</translation>
    </message>
    <message>
        <source>Can not connect to the server(3).</source>
        <translation>无法连接服务器(3)。</translation>
    </message>
    <message>
        <source>No Such Firmware</source>
        <translation>没有该固件</translation>
    </message>
    <message>
        <source>The desired firmware is not accessible.</source>
        <translation>无法获取所需的固件。</translation>
    </message>
    <message>
        <source>Md5 Checking failure</source>
        <translation>MD5 校验失败</translation>
    </message>
    <message>
        <source>Md5 Checking failure.</source>
        <translation>MD5 校验失败。</translation>
    </message>
    <message>
        <source>Connection Error4</source>
        <translation>连接错误4</translation>
    </message>
    <message>
        <source>Can not download the firmware from the server(4).</source>
        <translation>无法从服务器下载固件(4)。</translation>
    </message>
    <message>
        <source>Firmware Too Large</source>
        <translation>固件过大</translation>
    </message>
    <message>
        <source>The firmware does not fit the upgrade buffer. Nothing was sent to the device.</source>
        <translation>固件超出升级缓冲区的容量,未向设备发送任何数据。</translation>
    </message>
    <message>
        <source>Damaged Firmware</source>
        <translation>固件已损坏</translation>
    </message>
    <message>
        <source>The firmware image is damaged. Nothing was sent to the device.</source>
        <translation>固件映像已损坏,未向设备发送任何数据。</translation>
    </message>
    <message>
        <source>Device Not Responding</source>
        <translation>设备无响应</translation>
    </message>
    <message>
        <source>The device has not answered for a minute. Power it off and on in its boot loader, then run the upgrade again.</source>
        <translation>设备已有一分钟没有响应。请在升级模式下关闭设备电源再重新打开，然后再次升级。</translation>
    </message>
    <message>
        <source>Device Still Writing</source>
        <translation>设备可能仍在写入</translation>
    </message>
    <message>
        <source>The device has received the whole firmware but has not confirmed it for a minute. It may still be writing the firmware: leave it connected and powered, and wait a few minutes before you do anything with it.</source>
        <translation>设备已收到全部固件，但一分钟内没有确认。它可能仍在写入固件：请保持连接和供电，等待几分钟后再对它进行任何操作。</translation>
    </message>
    <message>
        <source>Upgrade Out Of Step</source>
        <translation>升级步骤错乱</translation>
    </message>
    <message>
        <source>The device asked for firmware data out of order, so the upgrade was stopped before anything went to the wrong place. The device stays in its boot loader: power it off and on, then run the upgrade again.</source>
        <translation>设备请求固件数据的顺序不对，升级已在数据写错位置之前停止。设备仍处于升级模式：请关闭设备电源再重新打开，然后再次升级。</translation>
    </message>
    <message>
        <source>Firmware Block Refused</source>
        <translation>固件数据块被拒收</translation>
    </message>
    <message>
        <source>The device refused the same part of the firmware again and again, so the upgrade was stopped. The device stays in its boot loader: check the cable, power the device off and on, then run the upgrade again.</source>
        <translation>设备反复拒收同一段固件，升级已停止。设备仍处于升级模式：请检查数据线，关闭设备电源再重新打开，然后再次升级。</translation>
    </message>
    <message>
        <source>Channel: Stable</source>
        <translation>通道：稳定版</translation>
    </message>
    <message>
        <source>Channel: Development</source>
        <translation>通道：开发版</translation>
    </message>
    <message>
        <source>The device may still be writing the firmware. Please wait (%1 s)...</source>
        <translation>设备可能仍在写入固件，请稍候（%1 秒）...</translation>
    </message>
    <message>
        <source>Waiting for the device: no answer for %1 s (gives up after %2 s)...</source>
        <translation>正在等待设备：已 %1 秒无响应（%2 秒后放弃）...</translation>
    </message>
    <message>
        <source>Upgrade In Progress</source>
        <translation>正在升级</translation>
    </message>
    <message>
        <source>The firmware is being sent to the hand controller (%1 %). Stop the upgrade and close? The hand controller is left in its boot loader without complete firmware: start KIVO Assistant again and run the upgrade again.</source>
        <translation>正在向手柄发送固件（%1 %）。要停止升级并关闭吗？手柄将停留在升级模式，固件不完整：请重新启动 KIVO Assistant 并再次升级。</translation>
    </message>
    <message>
        <source>The firmware is being sent to the gimbal (%1 %). Stop the upgrade and close? The gimbal is left in its boot loader without complete firmware: start KIVO Assistant again and run the upgrade again.</source>
        <translation>正在向稳定器发送固件（%1 %）。要停止升级并关闭吗？稳定器将停留在升级模式，固件不完整：请重新启动 KIVO Assistant 并再次升级。</translation>
    </message>
    <message>
        <source>Keep Upgrading</source>
        <translation>继续升级</translation>
    </message>
    <message>
        <source>Stop Upgrade</source>
        <translation>停止升级</translation>
    </message>
    <message>
        <source>Device Disconnected</source>
        <translation>设备已断开连接</translation>
    </message>
    <message>
        <source>The device was disconnected. Plug it in again in its boot loader, start KIVO Assistant again and repeat the upgrade.</source>
        <translation>设备已断开连接。请让设备重新进入升级模式并连接电脑，重新启动 KIVO Assistant 后再次升级。</translation>
    </message>
    <message>
        <source>Cannot Open Port</source>
        <translation>无法打开端口</translation>
    </message>
    <message>
        <source>The device&apos;s port could not be opened. Close any other program that uses it, plug the device in again in its boot loader and start KIVO Assistant again.</source>
        <translation>无法打开设备的端口。请关闭正在使用该端口的其他程序，让设备重新进入升级模式并连接电脑，然后重新启动 KIVO Assistant。</translation>
    </message>
    <message>
        <source>Open image…</source>
        <translation>打开固件文件…</translation>
    </message>
    <message>
        <source>Open Firmware Image</source>
        <translation>打开固件文件</translation>
    </message>
    <message>
        <source>Firmware images (*.bin);;All files (*)</source>
        <translation>固件文件 (*.bin);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Firmware file refused. Nothing was sent.</source>
        <translation>固件文件被拒绝，未向设备发送任何数据。</translation>
    </message>
    <message>
        <source>Firmware file not sent.</source>
        <translation>固件文件未发送。</translation>
    </message>
    <message>
        <source>Firmware file: %1</source>
        <translation>固件文件：%1</translation>
    </message>
    <message>
        <source>MD5: %1</source>
        <translation>MD5：%1</translation>
    </message>
    <message>
        <source>Upgrade From A File</source>
        <translation>从文件升级</translation>
    </message>
    <message>
        <source>Send To Device</source>
        <translation>发送到设备</translation>
    </message>
    <message>
        <source>KIVO Assistant cannot check that this file was made for this device (%1). Firmware made for another hardware type can leave the device unable to work.

File: %2
Size: %3 bytes
MD5: %4

Compare the MD5 with the one given with the file and send it only if it is meant for %1.</source>
        <translation>KIVO Assistant 无法检查此文件是否为这台设备（%1）制作。为其他硬件类型制作的固件可能导致设备无法工作。

文件：%2
大小：%3 字节
MD5：%4

请将此 MD5 与文件随附的 MD5 核对，只有确认文件适用于 %1 时才发送。</translation>
    </message>
    <message>
        <source>Cannot Read Firmware File</source>
        <translation>无法读取固件文件</translation>
    </message>
    <message>
        <source>The firmware file could not be opened or read. Nothing was sent to the device.</source>
        <translation>无法打开或读取固件文件。未向设备发送任何数据。</translation>
    </message>
</context>
<context>
    <name>AutoturnWindow</name>
    <message>
        <source>Gimbal</source>
        <translation>稳定器</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>功能</translation>
    </message>
    <message>
        <source>Motor On/Off</source>
        <translation>电机开关</translation>
    </message>
    <message>
        <source>Autoturn</source>
        <translation>自动转向</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>传感器</translation>
    </message>
    <message>
        <source>Acc Calied</source>
        <translation>加速度计已校准</translation>
    </message>
    <message>
        <source>Gyro Calied</source>
        <translation>陀螺仪已校准</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>功率</translation>
    </message>
    <message>
        <source>Rol</source>
        <translation>横滚</translation>
    </message>
    <message>
        <source>Pit</source>
        <translation>俯仰</translation>
    </message>
    <message>
        <source>Yaw</source>
        <translation>航向</translation>
    </message>
    <message>
        <source>Deadband</source>
        <translation>死区</translation>
    </message>
    <message>
        <source>Ahrs</source>
        <translation>姿态解算</translation>
    </message>
    <message>
        <source>Cp K</source>
        <translation>Cp K 增益</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Read All</source>
        <translation>全部读取</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>控制</translation>
    </message>
    <message>
        <source>Follow</source>
        <translation>跟随</translation>
    </message>
    <message>
        <source>Follw Enable</source>
        <translation>跟随使能</translation>
    </message>
    <message>
        <source>Smooth</source>
        <translation>平滑</translation>
    </message>
    <message>
        <source>Min Coeff</source>
        <translation>最小系数</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Extern Ctrl</source>
        <translation>外部控制</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>运动</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>使能</translation>
    </message>
    <message>
        <source>Low-pass Filtering</source>
        <translation>低通滤波</translation>
    </message>
    <message>
        <source>Manual Pos</source>
        <translation>手动定位</translation>
    </message>
    <message>
        <source>Sensitivity</source>
        <translation>灵敏度</translation>
    </message>
    <message>
        <source>Inception</source>
        <translation>起始</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>PID Speed</source>
        <translation>速度环 PID</translation>
    </message>
    <message>
        <source>P</source>
        <translation>P</translation>
    </message>
    <message>
        <source>I</source>
        <translation>I</translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>F</source>
        <translation>F</translation>
    </message>
    <message>
        <source>PID Angle</source>
        <translation>角度环 PID</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>校准</translation>
    </message>
    <message>
        <source>Motor</source>
        <translation>电机</translation>
    </message>
    <message>
        <source>Motor
On/Off</source>
        <translation>电机
开关</translation>
    </message>
    <message>
        <source>Simple Calibration</source>
        <translation>简易校准</translation>
    </message>
    <message>
        <source>Gyro Calib</source>
        <translation>陀螺仪校准</translation>
    </message>
    <message>
        <source>Acc Calib</source>
        <translation>加速度校准</translation>
    </message>
    <message>
        <source>Hexahedral Calibration</source>
        <translation>六面校准</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Mec/Elec Angle Calibration</source>
        <translation>机械/电气角度校准</translation>
    </message>
    <message>
        <source>Mec
angle</source>
        <translation>机械
角度</translation>
    </message>
    <message>
        <source>Elec
Angle</source>
        <translation>电气
角度</translation>
    </message>
    <message>
        <source>Advance Option</source>
        <translation>高级选项</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>KIVO Info</source>
        <translation>KIVO 信息</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>固件版本</translation>
    </message>
    <message>
        <source>Boot Delay</source>
        <translation>开机延时</translation>
    </message>
    <message>
        <source>Battery Info</source>
        <translation>电池信息</translation>
    </message>
    <message>
        <source>Battery Scale</source>
        <translation>电池电量</translation>
    </message>
    <message>
        <source>Imu Info</source>
        <translation>IMU 信息</translation>
    </message>
    <message>
        <source>Imu Temperature</source>
        <translation>IMU 温度</translation>
    </message>
    <message>
        <source>Tarvek Info</source>
        <translation>Tarvek 信息</translation>
    </message>
    <message>
        <source>Company Name</source>
        <translation>公司名称</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>电子邮箱</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>网站</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>相机</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>监视</translation>
    </message>
    <message>
        <source>Acc</source>
        <translation>加速度</translation>
    </message>
    <message>
        <source>Gyro</source>
        <translation>陀螺仪</translation>
    </message>
    <message>
        <source>Acc bias</source>
        <translation>加速度偏置</translation>
    </message>
    <message>
        <source>Gyro bias</source>
        <translation>陀螺仪偏置</translation>
    </message>
    <message>
        <source>Euler</source>
        <translation>欧拉角</translation>
    </message>
    <message>
        <source>On
Off</source>
        <translation>开
关</translation>
    </message>
    <message>
        <source>© 2026 Tarvek Ltd.
All rights reserved.</source>
        <translation>© 2026 Tarvek 有限公司
保留所有权利。</translation>
    </message>
    <message>
        <source>  Pitch mechanical angle calibration start.</source>
        <translation>  俯仰机械角度校准开始。</translation>
    </message>
    <message>
        <source>  Roll mechanical angle calibration start.</source>
        <translation>  横滚机械角度校准开始。</translation>
    </message>
    <message>
        <source>  Yaw mechanical angle calibration start.</source>
        <translation>  航向机械角度校准开始。</translation>
    </message>
    <message>
        <source>  Pitch electrial angle calibration start.</source>
        <translation>  俯仰电气角度校准开始。</translation>
    </message>
    <message>
        <source>  Roll electrial angle calibration start.</source>
        <translation>  横滚电气角度校准开始。</translation>
    </message>
    <message>
        <source>  Yaw electrial angle calibration start.</source>
        <translation>  航向电气角度校准开始。</translation>
    </message>
    <message>
        <source>  Pitch mechanical angle calibration successed.</source>
        <translation>  俯仰机械角度校准成功。</translation>
    </message>
    <message>
        <source>  Pitch mechanical angle calibration failed.</source>
        <translation>  俯仰机械角度校准失败。</translation>
    </message>
    <message>
        <source>  Roll mechanical angle calibration successed.</source>
        <translation>  横滚机械角度校准成功。</translation>
    </message>
    <message>
        <source>  Roll mechanical angle calibration failed.</source>
        <translation>  横滚机械角度校准失败。</translation>
    </message>
    <message>
        <source>  Yaw mechanical angle calibration successed.</source>
        <translation>  航向机械角度校准成功。</translation>
    </message>
    <message>
        <source>  Yaw mechanical angle calibration failed.</source>
        <translation>  航向机械角度校准失败。</translation>
    </message>
    <message>
        <source>  Pitch electrial angle calibration successed.</source>
        <translation>  俯仰电气角度校准成功。</translation>
    </message>
    <message>
        <source>  Pitch electrial angle calibration failed.</source>
        <translation>  俯仰电气角度校准失败。</translation>
    </message>
    <message>
        <source>  Roll electrial angle calibration successed.</source>
        <translation>  横滚电气角度校准成功。</translation>
    </message>
    <message>
        <source>  Roll electrial angle calibration failed.</source>
        <translation>  横滚电气角度校准失败。</translation>
    </message>
    <message>
        <source>  Yaw electrial angle calibration successed.</source>
        <translation>  航向电气角度校准成功。</translation>
    </message>
    <message>
        <source>  Yaw electrial angle calibration failed.</source>
        <translation>  航向电气角度校准失败。</translation>
    </message>
    <message>
        <source>  Please turn off the motor before Simple calibration</source>
        <translation>  简易校准前请先关闭电机</translation>
    </message>
    <message>
        <source>This function is used to repair faulty machines.
Please use it under the guidance of professional after-sales personnel of KIVO.</source>
        <translation>此功能用于修复故障设备。
请在 KIVO 专业售后人员的指导下使用。</translation>
    </message>
    <message>
        <source>  Gyroscope calibration start.</source>
        <translation>  陀螺仪校准开始。</translation>
    </message>
    <message>
        <source>Please keep the device stable as shown in the picture before clicking &quot;OK&quot;.</source>
        <translation>请按图示保持设备稳定，然后点击“确定”。</translation>
    </message>
    <message>
        <source>  The Hexahedral calibration start.</source>
        <translation>  六面校准开始。</translation>
    </message>
    <message>
        <source>  The Hexahedral calibration success.</source>
        <translation>  六面校准成功。</translation>
    </message>
    <message>
        <source>  The Hexahedral calibration failure.</source>
        <translation>  六面校准失败。</translation>
    </message>
    <message>
        <source>  Accelerometer calibration success.</source>
        <translation>  加速度计校准成功。</translation>
    </message>
    <message>
        <source>  Accelerometer calibration failure.</source>
        <translation>  加速度计校准失败。</translation>
    </message>
    <message>
        <source>  Gyroscope calibration success.</source>
        <translation>  陀螺仪校准成功。</translation>
    </message>
    <message>
        <source>  Gyroscope calibration failure.</source>
        <translation>  陀螺仪校准失败。</translation>
    </message>
    <message>
        <source>Mec Pit:</source>
        <translation>机械俯仰:</translation>
    </message>
    <message>
        <source>Mec Rol:</source>
        <translation>机械横滚:</translation>
    </message>
    <message>
        <source>Mec Yaw:</source>
        <translation>机械航向:</translation>
    </message>
    <message>
        <source>Torque Pit:</source>
        <translation>俯仰力矩:</translation>
    </message>
    <message>
        <source>Torque Rol:</source>
        <translation>横滚力矩:</translation>
    </message>
    <message>
        <source>Torque Yaw:</source>
        <translation>航向力矩:</translation>
    </message>
    <message>
        <source>Joy Pit:</source>
        <translation>摇杆俯仰:</translation>
    </message>
    <message>
        <source>Joy Rol:</source>
        <translation>摇杆横滚:</translation>
    </message>
    <message>
        <source>Joy Yaw:</source>
        <translation>摇杆航向:</translation>
    </message>
    <message>
        <source>Reset the gimbal to its factory settings? Every parameter you changed is lost and cannot be read back.</source>
        <translation>要将稳定器恢复出厂设置吗？您修改过的所有参数都将丢失，且无法找回。</translation>
    </message>
</context>
<context>
    <name>LinkWatch</name>
    <message>
        <source>The device was disconnected. Waiting for it to come back...</source>
        <translation>设备已断开连接，正在等待它重新连接……</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) the device had not confirmed were not applied.</source>
        <translation>
            <numerusform>设备尚未确认的 %n 项更改没有生效。</numerusform>
        </translation>
    </message>
    <message>
        <source>The device is back: reading its parameters again...</source>
        <translation>设备已重新连接，正在重新读取参数……</translation>
    </message>
    <message>
        <source>The device is back: checking which device it is...</source>
        <translation>设备已重新连接，正在确认是哪台设备……</translation>
    </message>
</context>
<context>
    <name>BackupFile</name>
    <message>
        <source>model 0x%1</source>
        <translation>型号 0x%1</translation>
    </message>
    <message>
        <source>%1 with first-generation firmware</source>
        <translation>%1（第一代固件）</translation>
    </message>
    <message>
        <source>%1 with second-generation firmware</source>
        <translation>%1（第二代固件）</translation>
    </message>
    <message>
        <source>The backup file is damaged and cannot be used: %1.</source>
        <translation>备份文件已损坏，无法使用：%1。</translation>
    </message>
    <message>
        <source>The backup file is incomplete and cannot be used: %1.</source>
        <translation>备份文件不完整，无法使用：%1。</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is missing</source>
        <translation>缺少条目“%1”</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; does not hold what it should</source>
        <translation>条目“%1”的内容不正确</translation>
    </message>
    <message>
        <source>This file is not a backup made by KIVO Assistant.</source>
        <translation>此文件不是 KIVO Assistant 生成的备份。</translation>
    </message>
    <message>
        <source>This backup was made by a newer version of KIVO Assistant (file format %1; this version reads format %2 and older). Please update the program to use it.</source>
        <translation>此备份由更新版本的 KIVO Assistant 生成（文件格式 %1；本版本只能读取格式 %2 及更早的格式）。请更新程序后再使用。</translation>
    </message>
    <message>
        <source>This backup was made on a %1, a model this version of KIVO Assistant does not know.</source>
        <translation>此备份来自 %1，本版本的 KIVO Assistant 不认识该型号。</translation>
    </message>
    <message>
        <source>This backup was made on a %1 and cannot be used with a %2.</source>
        <translation>此备份来自 %1，不能用于 %2。</translation>
    </message>
    <message>
        <source>the raw parameter block is not written in hexadecimal</source>
        <translation>原始参数块不是十六进制格式</translation>
    </message>
    <message>
        <source>the raw parameter block holds %1 bytes instead of %2</source>
        <translation>原始参数块有 %1 字节，应为 %2 字节</translation>
    </message>
    <message>
        <source>it names a parameter this model does not have (&quot;%1&quot;)</source>
        <translation>其中包含该型号没有的参数（“%1”）</translation>
    </message>
    <message>
        <source>the parameter &quot;%1&quot; is missing</source>
        <translation>缺少参数“%1”</translation>
    </message>
    <message>
        <source>the parameter &quot;%1&quot; does not hold a number</source>
        <translation>参数“%1”的值不是数字</translation>
    </message>
    <message>
        <source>the parameter &quot;%1&quot; holds %2, which its control does not allow (%3 to %4)</source>
        <translation>参数“%1”的值为 %2，超出其控件允许的范围（%3 至 %4）</translation>
    </message>
    <message>
        <source>%1 is not a file.</source>
        <translation>%1 不是文件。</translation>
    </message>
    <message>
        <source>%1 is too large to be a backup made by KIVO Assistant.</source>
        <translation>%1 过大，不是 KIVO Assistant 制作的备份。</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
</context>
<context>
    <name>SettingsTransfer</name>
    <message>
        <source>The device went away before the parameters were transferred. Nothing more was sent; connect it again and repeat.</source>
        <translation>参数传输完成前设备已断开。没有再发送任何内容；请重新连接设备后再试一次。</translation>
    </message>
    <message>
        <source>The device did not send its parameters. Check the connection and try again.</source>
        <translation>设备没有发送它的参数。请检查连接后重试。</translation>
    </message>
    <message>
        <source>Reading the device's parameters...</source>
        <translation>正在读取设备参数...</translation>
    </message>
    <message>
        <source>The device already holds every value of the file.</source>
        <translation>设备已保存文件中的全部数值。</translation>
    </message>
    <message>
        <source>The restore was stopped. The fields written so far are in the device but not saved to its memory.</source>
        <translation>恢复已停止。已写入的参数在设备中，但尚未保存到设备存储器。</translation>
    </message>
    <message>
        <source>Writing %1</source>
        <translation>正在写入 %1</translation>
    </message>
    <message>
        <source>Saving to the device's memory...</source>
        <translation>正在保存到设备存储器...</translation>
    </message>
    <message>
        <source>Reading the parameters back...</source>
        <translation>正在读回参数...</translation>
    </message>
    <message numerus="yes">
        <source>The device did not take %n field(s); it keeps its own value (device -&gt; file):</source>
        <translation>
            <numerusform>设备未接受 %n 个参数，仍保留它自己的数值（设备 -&gt; 文件）：</numerusform>
        </translation>
    </message>
    <message>
        <source>Left as they are: %1 differing fields for which the file holds no value the device could take (shown as -, or beyond what the device sent).</source>
        <translation>保持不变：%1 个不同的参数，文件中没有设备可接受的数值（显示为 -，或超出设备发送的范围）。</translation>
    </message>
    <message>
        <source>Nothing to write.</source>
        <translation>无需写入。</translation>
    </message>
    <message numerus="yes">
        <source>Nothing written: the file holds no value the device could take for the %n differing field(s) (shown as -, or beyond what the device sent).</source>
        <translation>
            <numerusform>未写入任何参数：文件中没有设备可接受的数值，涉及 %n 个不同的参数（显示为 -，或超出设备发送的范围）。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kivo::BackupDialogs</name>
    <message>
        <source>Backup</source>
        <translation>备份</translation>
    </message>
    <message>
        <source>Back Up the Parameters</source>
        <translation>备份参数</translation>
    </message>
    <message>
        <source>KIVO Assistant backups (*.json);;All files (*)</source>
        <translation>KIVO Assistant 备份 (*.json);;所有文件 (*)</translation>
    </message>
    <message>
        <source>The backup could not be written to %1: %2</source>
        <translation>无法将备份写入 %1：%2</translation>
    </message>
    <message>
        <source>The parameters of the %1 are saved in %2.</source>
        <translation>%1 的参数已保存到 %2。</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>Restore the Parameters from a Backup</source>
        <translation>从备份恢复参数</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>比较</translation>
    </message>
    <message>
        <source>Compare a backup with the device, or two backups?</source>
        <translation>将备份与设备比较，还是比较两个备份？</translation>
    </message>
    <message>
        <source>Backup and Device</source>
        <translation>备份与设备</translation>
    </message>
    <message>
        <source>Two Backups</source>
        <translation>两个备份</translation>
    </message>
    <message>
        <source>Compare a Backup with the Device</source>
        <translation>将备份与设备比较</translation>
    </message>
    <message>
        <source>The First Backup</source>
        <translation>第一个备份</translation>
    </message>
    <message>
        <source>The Second Backup</source>
        <translation>第二个备份</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Some changes are not saved in the gimbal's memory yet: it forgets them when it is switched off.</source>
        <translation>部分修改尚未保存到云台存储器：云台关机后这些修改将丢失。</translation>
    </message>
    <message>
        <source>Save them before closing?</source>
        <translation>关闭前保存这些修改吗？</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Backup…</source>
        <translation>备份…</translation>
    </message>
    <message>
        <source>Compare…</source>
        <translation>比较…</translation>
    </message>
    <message>
        <source>Plot…</source>
        <translation>曲线…</translation>
    </message>
    <message>
        <source>Restore…</source>
        <translation>恢复…</translation>
    </message>
    <message>
        <source>Reading the parameters from the device...</source>
        <translation>正在从设备读取参数...</translation>
    </message>
    <message>
        <source>Saving the changes in the gimbal's memory...</source>
        <translation>正在将更改保存到云台存储器...</translation>
    </message>
    <message>
        <source>The gimbal went away before it confirmed the save: the changes may not be in its memory.</source>
        <translation>云台在确认保存之前已断开：这些更改可能没有保存在它的存储器中。</translation>
    </message>
    <message>
        <source>Keep the console open to save them when the gimbal is back?</source>
        <translation>保持控制台打开，以便云台重新连接后保存这些更改？</translation>
    </message>
    <message>
        <source>Keep Open</source>
        <translation>保持打开</translation>
    </message>
    <message>
        <source>Close Anyway</source>
        <translation>仍然关闭</translation>
    </message>
    <message>
        <source>Waiting for the gimbal to tell its model...</source>
        <translation>正在等待云台报告其型号...</translation>
    </message>
    <message>
        <source>The gimbal has not told its model yet (Orb or OrbSpan). Try again in a moment.</source>
        <translation>云台尚未报告其型号（Orb 或 OrbSpan）。请稍后再试。</translation>
    </message>
</context>
<context>
    <name>kivo::ComparisonDialog</name>
    <message>
        <source>firmware unknown</source>
        <translation>固件版本未知</translation>
    </message>
    <message>
        <source>firmware %1</source>
        <translation>固件 %1</translation>
    </message>
    <message>
        <source>%1 (saved %2, %3)</source>
        <translation>%1（保存于 %2，%3）</translation>
    </message>
    <message>
        <source>Show only the differences</source>
        <translation>只显示不同项</translation>
    </message>
    <message>
        <source>Restore Parameters</source>
        <translation>恢复参数</translation>
    </message>
    <message>
        <source>Compare Parameters</source>
        <translation>比较参数</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Write the highlighted fields to the device, save them to its memory and read them back</source>
        <translation>将高亮的参数写入设备，保存到设备存储器并读回</translation>
    </message>
    <message numerus="yes">
        <source>No differences: all %n field(s) hold the same values.</source>
        <translation>
            <numerusform>没有不同：全部 %n 个参数的数值相同。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n field(s) differ; they are highlighted.</source>
        <translation>
            <numerusform>%n 个参数中有 %1 个不同，已高亮显示。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Restored: %n field(s) written, saved to the device's memory and read back.</source>
        <translation>
            <numerusform>恢复完成：已写入 %n 个参数，已保存到设备存储器并读回。</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing to write: the device already holds the file's values.</source>
        <translation>无需写入：设备已保存文件中的数值。</translation>
    </message>
</context>
<context>
    <name>kivo::SaveFileName</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
要替换它吗？</translation>
    </message>
</context>
</TS>
