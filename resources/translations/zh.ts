<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ConnectSerial</name>
    <message>
        <source>command line</source>
        <translation>命令行指定</translation>
    </message>
</context>
<context>
    <name>ParamWindow</name>
    <message>
        <source>KIVO Assistant</source>
        <translation>KIVO 助手</translation>
    </message>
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
        <translation>请按图示保持设备稳定，然后点击&quot;OK&quot;。</translation>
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
    <name>AutoturnWindow</name>
    <message>
        <source>KIVO Assistant</source>
        <translation>KIVO 助手</translation>
    </message>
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
        <translation>读取全部</translation>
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
        <translation>加速度计校准</translation>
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
        <translation>请按图示保持设备稳定，然后点击&quot;OK&quot;。</translation>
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
</context>
</TS>
