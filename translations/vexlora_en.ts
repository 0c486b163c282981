<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>AppBar</name>
    <message>
        <source>Назад</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>AuthFailure</name>
    <message>
        <source>Неверный ключ доступа</source>
        <translation>Invalid access key</translation>
    </message>
    <message>
        <source>Подписка не активна</source>
        <translation>Subscription is not active</translation>
    </message>
    <message>
        <source>Ошибка сервера, попробуйте позже</source>
        <translation>Server error, please try again later</translation>
    </message>
    <message>
        <source>Ошибка сервиса (%1)</source>
        <translation>Service error (%1)</translation>
    </message>
    <message>
        <source>Сервер не ответил вовремя</source>
        <translation>The server did not respond in time</translation>
    </message>
    <message>
        <source>Нет подключения к интернету</source>
        <translation>No internet connection</translation>
    </message>
    <message>
        <source>Не удалось загрузить подписку: </source>
        <translation>Could not load the subscription: </translation>
    </message>
    <message>
        <source>Ошибка парсинга ответа сервера</source>
        <translation>Could not read the server&apos;s response</translation>
    </message>
    <message>
        <source>Ошибка подключения</source>
        <translation>Connection error</translation>
    </message>
    <message>
        <source>Не удалось сохранить ключ: хранилище паролей недоступно</source>
        <translation>Could not save the key: the password store is unavailable</translation>
    </message>
</context>
<context>
    <name>ChoiceDialog</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ConnectButton</name>
    <message>
        <source>Подключение...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Отключиться</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Отключение...</source>
        <translation>Disconnecting...</translation>
    </message>
    <message>
        <source>Подключиться</source>
        <translation>Connect</translation>
    </message>
</context>
<context>
    <name>ConnectFailure</name>
    <message>
        <source>Порт %1 занят другой программой</source>
        <translation>Port %1 is in use by another program</translation>
    </message>
    <message>
        <source>Не найдено ядро Xray</source>
        <translation>Xray core not found</translation>
    </message>
    <message>
        <source>Не удалось запустить ядро Xray: </source>
        <translation>Could not start the Xray core: </translation>
    </message>
    <message>
        <source>Ядро Xray не ответило вовремя</source>
        <translation>The Xray core did not respond in time</translation>
    </message>
    <message>
        <source>Ядро Xray завершилось при запуске</source>
        <translation>The Xray core exited while starting</translation>
    </message>
    <message>
        <source>Ядро Xray сообщило об ошибке: </source>
        <translation>The Xray core reported an error: </translation>
    </message>
    <message>
        <source>Ядро Xray неожиданно завершило работу</source>
        <translation>The Xray core stopped unexpectedly</translation>
    </message>
    <message>
        <source>Не удалось включить системный прокси</source>
        <translation>Could not turn on the system proxy</translation>
    </message>
    <message>
        <source>Не удалось подключиться: </source>
        <translation>Could not connect: </translation>
    </message>
    <message>
        <source>Не удалось направить весь трафик системы через VPN</source>
        <translation>Could not send all system traffic through the VPN</translation>
    </message>
</context>
<context>
    <name>ConnectionCard</name>
    <message>
        <source>Текущее подключение</source>
        <translation>Current connection</translation>
    </message>
    <message>
        <source>Обновить IP адрес</source>
        <translation>Refresh IP address</translation>
    </message>
    <message>
        <source>IP адрес</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>Местоположение</source>
        <translation>Location</translation>
    </message>
</context>
<context>
    <name>ConnectionKeeper</name>
    <message>
        <source>Соединение прерывается слишком часто: автоматическое переподключение остановлено</source>
        <translation>The connection drops too often: automatic reconnection stopped</translation>
    </message>
    <message>
        <source>Не удалось восстановить соединение</source>
        <translation>Could not restore the connection</translation>
    </message>
</context>
<context>
    <name>ConnectivityCheck</name>
    <message>
        <source>нет ответа за %1 с</source>
        <translation>no response in %1 s</translation>
    </message>
    <message>
        <source>слишком длинный ответ</source>
        <translation>response too long</translation>
    </message>
    <message>
        <source>ответ HTTP %1</source>
        <translation>HTTP response %1</translation>
    </message>
    <message>
        <source>сервер не ответил</source>
        <translation>the server did not answer</translation>
    </message>
</context>
<context>
    <name>CustomRoutingRulesScreen</name>
    <message>
        <source>Подсеть (CIDR)</source>
        <translation>Subnet (CIDR)</translation>
    </message>
    <message>
        <source>Домен</source>
        <translation>Domain</translation>
    </message>
    <message>
        <source>Подсеть (1.2.3.0/24)</source>
        <translation>Subnet (1.2.3.0/24)</translation>
    </message>
    <message>
        <source>Домен (example.com, *.example.ru)</source>
        <translation>Domain (example.com, *.example.ru)</translation>
    </message>
    <message>
        <source>Всегда через VPN</source>
        <translation>Always through VPN</translation>
    </message>
    <message>
        <source>Обходить VPN</source>
        <translation>Bypass VPN</translation>
    </message>
    <message>
        <source>Обходить VPN (напрямую)</source>
        <translation>Bypass VPN (direct)</translation>
    </message>
    <message>
        <source>Пользовательские правила</source>
        <translation>Custom rules</translation>
    </message>
    <message>
        <source>Правила применяются сверху вниз и имеют приоритет над общими режимами Split Tunneling. Доменные правила работают для HTTP/HTTPS запросов, CIDR — для IP‑адресов и подсетей.</source>
        <translation>Rules apply from top to bottom and take priority over the split tunneling modes. Domain rules work for HTTP/HTTPS requests, CIDR rules for IP addresses and subnets.</translation>
    </message>
    <message>
        <source>Пока нет ни одного правила</source>
        <translation>No rules yet</translation>
    </message>
    <message>
        <source>Добавьте домен или подсеть, чтобы всегда направлять трафик через VPN или в обход.</source>
        <translation>Add a domain or subnet to always send its traffic through the VPN or around it.</translation>
    </message>
    <message>
        <source>Новое правило</source>
        <translation>New rule</translation>
    </message>
    <message>
        <source>Тип</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Действие</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Удалить правило</source>
        <translation>Delete rule</translation>
    </message>
    <message>
        <source>Укажите домен или подсеть</source>
        <translation>Enter a domain or subnet</translation>
    </message>
    <message>
        <source>     Добавление...</source>
        <translation>     Adding...</translation>
    </message>
    <message>
        <source>Добавить правило</source>
        <translation>Add rule</translation>
    </message>
    <message>
        <source>Добавление...</source>
        <translation>Adding...</translation>
    </message>
    <message>
        <source>Некорректная подсеть</source>
        <translation>Invalid subnet</translation>
    </message>
    <message>
        <source>Некорректный домен</source>
        <translation>Invalid domain</translation>
    </message>
</context>
<context>
    <name>DnsDialog</name>
    <message>
        <source>Выбрать DNS сервер</source>
        <translation>Choose DNS server</translation>
    </message>
</context>
<context>
    <name>ExitDialog</name>
    <message>
        <source>Закрыть приложение?</source>
        <translation>Close the app?</translation>
    </message>
    <message>
        <source>Выберите действие:

• Свернуть в трей - приложение продолжит работать в фоне
• Выйти - VPN будет отключен и приложение закрыто</source>
        <translation>Choose what to do:

• Minimize to tray – the app keeps running in the background
• Quit – the VPN is disconnected and the app closes</translation>
    </message>
    <message>
        <source>Свернуть в трей</source>
        <translation>Minimize to tray</translation>
    </message>
    <message>
        <source>Выйти</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>ForceUpdateScreen</name>
    <message>
        <source>Доступна новая версия Vexlora</source>
        <translation>A new version of Vexlora is available</translation>
    </message>
    <message>
        <source>Чтобы продолжить пользоваться приложением, установите обновление.</source>
        <translation>Install the update to keep using the app.</translation>
    </message>
    <message>
        <source>Текущая версия: %1</source>
        <translation>Current version: %1</translation>
    </message>
    <message>
        <source>Минимально поддерживаемая: %1</source>
        <translation>Minimum supported: %1</translation>
    </message>
    <message>
        <source>Последняя версия: %1</source>
        <translation>Latest version: %1</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Некорректная ссылка на обновление</source>
        <translation>Invalid update link</translation>
    </message>
    <message>
        <source>Не удалось открыть ссылку на обновление</source>
        <translation>Could not open the update link</translation>
    </message>
</context>
<context>
    <name>HomeScreen</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Не удалось обновить IP адрес. Проверьте подключение к интернету.</source>
        <translation>Could not refresh the IP address. Check your internet connection.</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>IP адрес обновлен: </source>
        <translation>IP address updated: </translation>
    </message>
    <message>
        <source>%1 КБ/с</source>
        <translation>%1 KB/s</translation>
    </message>
    <message>
        <source>%1 МБ/с</source>
        <translation>%1 MB/s</translation>
    </message>
    <message>
        <source>Нет серверов для подключения: обновите список</source>
        <translation>No servers to connect to: refresh the list</translation>
    </message>
</context>
<context>
    <name>IpInfo</name>
    <message>
        <source>Неизвестно</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Получение...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>Не удалось получить</source>
        <translation>Not available</translation>
    </message>
    <message>
        <source>Проверьте подключение</source>
        <translation>Check your connection</translation>
    </message>
</context>
<context>
    <name>KeyInputScreen</name>
    <message>
        <source>Добро пожаловать</source>
        <translation>Welcome</translation>
    </message>
    <message>
        <source>Введите ключ доступа для начала работы</source>
        <translation>Enter your access key to get started</translation>
    </message>
    <message>
        <source>Ключ доступа</source>
        <translation>Access key</translation>
    </message>
    <message>
        <source>Ключ</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Войти</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Нужна помощь?</source>
        <translation>Need help?</translation>
    </message>
    <message>
        <source>Введите ключ доступа</source>
        <translation>Enter your access key</translation>
    </message>
    <message>
        <source>Ключ слишком короткий</source>
        <translation>The key is too short</translation>
    </message>
    <message>
        <source>Неверный ключ доступа</source>
        <translation>Invalid access key</translation>
    </message>
    <message>
        <source>Ошибка подключения. Проверьте интернет.</source>
        <translation>Connection error. Check your internet connection.</translation>
    </message>
    <message>
        <source>Где найти ключ доступа?</source>
        <translation>Where do I find my access key?</translation>
    </message>
    <message>
        <source>Ключ доступа (например: %1) вы получаете при покупке подписки.

Если у вас нет ключа, обратитесь к администратору или посетите сайт для покупки.</source>
        <translation>You get an access key (for example: %1) when you buy a subscription.

If you do not have a key, contact your administrator or visit the website to buy one.</translation>
    </message>
    <message>
        <source>Понятно</source>
        <translation>Got it</translation>
    </message>
</context>
<context>
    <name>LanguageDialog</name>
    <message>
        <source>Язык</source>
        <translation>Language</translation>
    </message>
</context>
<context>
    <name>LatencyText</name>
    <message>
        <source>%1ms</source>
        <translation>%1 ms</translation>
    </message>
</context>
<context>
    <name>MainNavigator</name>
    <message>
        <source>Главная</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Серверы</source>
        <translation>Servers</translation>
    </message>
    <message>
        <source>Статус</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Разделы</source>
        <translation>Sections</translation>
    </message>
</context>
<context>
    <name>MyApp</name>
    <message>
        <source>Соединение прервано: </source>
        <translation>Connection lost: </translation>
    </message>
    <message>
        <source>Не удалось вернуть ваши настройки прокси; попробуем снова при следующем запуске</source>
        <translation>Could not restore your proxy settings; we will try again at the next start</translation>
    </message>
    <message>
        <source>Соединение восстановлено</source>
        <translation>Connection restored</translation>
    </message>
    <message>
        <source>Соединение восстановлено: </source>
        <translation>Connection restored: </translation>
    </message>
    <message>
        <source>Сервер недоступен: </source>
        <translation>Server unreachable: </translation>
    </message>
    <message>
        <source>Установлена новая версия — перезапустите приложение</source>
        <translation>A new version is installed — restart the app</translation>
    </message>
    <message>
        <source>Перезапустить</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Сервер %1 недоступен — подключено к %2</source>
        <translation>Server %1 is unreachable — connected to %2</translation>
    </message>
    <message>
        <source>Ядро Xray устарело (%1): нужна версия %2 или новее</source>
        <translation>The Xray core is outdated (%1): version %2 or newer is needed</translation>
    </message>
</context>
<context>
    <name>ProgressRing</name>
    <message>
        <source>Загрузка</source>
        <translation>Loading</translation>
    </message>
</context>
<context>
    <name>ProtectionCard</name>
    <message>
        <source>Переподключиться</source>
        <translation>Reconnect</translation>
    </message>
    <message>
        <source>Отключить блокировку</source>
        <translation>Turn off blocking</translation>
    </message>
    <message>
        <source>Интернет заблокирован до подключения VPN</source>
        <translation>Internet blocked until the VPN connects</translation>
    </message>
    <message>
        <source>Защита прервана</source>
        <translation>Protection interrupted</translation>
    </message>
    <message>
        <source>Программы не выйдут в интернет мимо VPN, пока соединение не восстановится.</source>
        <translation>No program reaches the internet outside the VPN until the connection is back.</translation>
    </message>
    <message>
        <source>Помощник защиты завершил работу, и блокировка снята вместе с ним: интернет работает без защиты.</source>
        <translation>The protection helper stopped, and the block went with it: the internet works unprotected.</translation>
    </message>
</context>
<context>
    <name>QuickActions</name>
    <message>
        <source>Быстрые действия</source>
        <translation>Quick actions</translation>
    </message>
    <message>
        <source>Серверы</source>
        <translation>Servers</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>RealDelayBar</name>
    <message>
        <source>Остановить</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Проверить серверы</source>
        <translation>Test all</translation>
    </message>
    <message>
        <source>Остановить проверку серверов</source>
        <translation>Stop testing the servers</translation>
    </message>
    <message>
        <source>Проверить, какие серверы работают и как быстро</source>
        <translation>Test which servers work and how fast</translation>
    </message>
    <message>
        <source>Проверено %1 из %2</source>
        <translation>Tested %1 of %2</translation>
    </message>
</context>
<context>
    <name>RealDelayService</name>
    <message>
        <source>настройки сервера не подходят ядру</source>
        <translation>the server&apos;s settings do not suit the core</translation>
    </message>
    <message>
        <source>ядро не приняло настройки сервера</source>
        <translation>the core rejected the server&apos;s settings</translation>
    </message>
    <message>
        <source>нет ответа через сервер</source>
        <translation>no response through the server</translation>
    </message>
    <message>
        <source>Ядро не запустилось</source>
        <translation>The core did not start</translation>
    </message>
</context>
<context>
    <name>ServerCard</name>
    <message>
        <source>Выбрать сервер</source>
        <translation>Choose server</translation>
    </message>
    <message>
        <source>Сменить сервер</source>
        <translation>Change server</translation>
    </message>
    <message>
        <source>Сервер не работает: %1. Подключиться всё равно?</source>
        <translation>This server is not working: %1. Connect anyway?</translation>
    </message>
    <message>
        <source>Измерение пинга...</source>
        <translation>Measuring ping...</translation>
    </message>
    <message>
        <source>Оптимальный сервер</source>
        <translation>Fastest server</translation>
    </message>
    <message>
        <source>Поиск лучшего сервера...</source>
        <translation>Finding the best server...</translation>
    </message>
</context>
<context>
    <name>ServerItemDelegate</name>
    <message>
        <source>Не работает</source>
        <translation>Unavailable</translation>
    </message>
    <message>
        <source>Не поддерживается этим ядром</source>
        <translation>Not supported by this core</translation>
    </message>
</context>
<context>
    <name>ServerListModel</name>
    <message>
        <source>измерено только что</source>
        <translation>measured just now</translation>
    </message>
    <message>
        <source>измерено %1 мин назад</source>
        <translation>measured %1 min ago</translation>
    </message>
    <message>
        <source>%1
Не работает: %2
%3</source>
        <translation>%1
Not working: %2
%3</translation>
    </message>
</context>
<context>
    <name>ServerListScreen</name>
    <message>
        <source>Избранные</source>
        <translation>Favorites</translation>
    </message>
    <message>
        <source>По пингу</source>
        <translation>By ping</translation>
    </message>
    <message>
        <source>По названию</source>
        <translation>By name</translation>
    </message>
    <message>
        <source>Обновить пинг</source>
        <translation>Refresh ping</translation>
    </message>
    <message>
        <source>Выбрать сервер</source>
        <translation>Choose server</translation>
    </message>
    <message>
        <source>Поиск сервера</source>
        <translation>Search servers</translation>
    </message>
    <message>
        <source>Сортировка:</source>
        <translation>Sort:</translation>
    </message>
    <message>
        <source>Сортировка</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>Серверы</source>
        <translation>Servers</translation>
    </message>
    <message>
        <source>Сортировка: </source>
        <translation>Sort: </translation>
    </message>
    <message>
        <source>Ничего не найдено</source>
        <translation>Nothing found</translation>
    </message>
    <message>
        <source>Нет доступных серверов</source>
        <translation>No servers available</translation>
    </message>
</context>
<context>
    <name>ServerListView</name>
    <message>
        <source>в избранном</source>
        <translation>in favorites</translation>
    </message>
    <message>
        <source>не работает: </source>
        <translation>not working: </translation>
    </message>
    <message>
        <source>Удалить из избранного</source>
        <translation>Remove from favorites</translation>
    </message>
    <message>
        <source>Добавить в избранное</source>
        <translation>Add to favorites</translation>
    </message>
    <message>
        <source>Не работает</source>
        <translation>Unavailable</translation>
    </message>
    <message>
        <source>Выбрать сервер</source>
        <translation>Choose server</translation>
    </message>
    <message>
        <source>Не поддерживается этим ядром</source>
        <translation>Not supported by this core</translation>
    </message>
</context>
<context>
    <name>ServersScreen</name>
    <message>
        <source>Обновить список серверов</source>
        <translation>Refresh server list</translation>
    </message>
    <message>
        <source>Серверы</source>
        <translation>Servers</translation>
    </message>
    <message>
        <source>Нет доступных серверов</source>
        <translation>No servers available</translation>
    </message>
    <message>
        <source>Попробуйте обновить список</source>
        <translation>Try refreshing the list</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Выберите сервер, чтобы переключиться на него</source>
        <translation>Pick a server to switch to it</translation>
    </message>
    <message>
        <source>Не удалось обновить список серверов</source>
        <translation>Could not refresh the server list</translation>
    </message>
    <message>
        <source>Ключ доступа больше не действует</source>
        <translation>The access key no longer works</translation>
    </message>
    <message>
        <source>Войти с другим ключом</source>
        <translation>Sign in with another key</translation>
    </message>
</context>
<context>
    <name>Session</name>
    <message>
        <source>Не удалось вернуть настройки прокси — проверьте их в настройках системы</source>
        <translation>Could not put your proxy settings back — check them in the system settings</translation>
    </message>
</context>
<context>
    <name>SettingsScreen</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Автоподключение</source>
        <translation>Auto-connect</translation>
    </message>
    <message>
        <source>Показывать статистику</source>
        <translation>Show statistics</translation>
    </message>
    <message>
        <source>Уведомления</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Запускать при входе в систему</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>Подключаться автоматически при запуске</source>
        <translation>Connect automatically at start</translation>
    </message>
    <message>
        <source>DNS сервер</source>
        <translation>DNS server</translation>
    </message>
    <message>
        <source>Раздельное туннелирование</source>
        <translation>Split Tunneling</translation>
    </message>
    <message>
        <source>Выбор режима маршрутизации</source>
        <translation>Choose the routing mode</translation>
    </message>
    <message>
        <source>Открывается свёрнутым в трей</source>
        <translation>Starts minimized in the tray</translation>
    </message>
    <message>
        <source>Язык</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Тема</source>
        <translation>Theme</translation>
    </message>
    <message>
        <source>Отображать скорость и трафик</source>
        <translation>Show speed and traffic</translation>
    </message>
    <message>
        <source>Обрыв и восстановление связи</source>
        <translation>Connection lost and restored</translation>
    </message>
    <message>
        <source>Версия</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Сайт</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Политика конфиденциальности</source>
        <translation>Privacy policy</translation>
    </message>
    <message>
        <source>Договор оферты</source>
        <translation>Terms of service</translation>
    </message>
    <message>
        <source>Очистить кэш</source>
        <translation>Clear cache</translation>
    </message>
    <message>
        <source>Экспорт логов</source>
        <translation>Export logs</translation>
    </message>
    <message>
        <source>Выйти из аккаунта</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>VPN настройки</source>
        <translation>VPN settings</translation>
    </message>
    <message>
        <source>Интерфейс</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>О приложении</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Неизвестно</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Загрузка...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>Автоподключение включено</source>
        <translation>Auto-connect on</translation>
    </message>
    <message>
        <source>Автоподключение выключено</source>
        <translation>Auto-connect off</translation>
    </message>
    <message>
        <source>Не удалось изменить запуск при входе в систему</source>
        <translation>Could not change starting at login</translation>
    </message>
    <message>
        <source>Запуск при входе в систему включён</source>
        <translation>Start at login on</translation>
    </message>
    <message>
        <source>Запуск при входе в систему выключен</source>
        <translation>Start at login off</translation>
    </message>
    <message>
        <source>DNS сервер изменен на </source>
        <translation>DNS server changed to </translation>
    </message>
    <message>
        <source>Очистить кэш?</source>
        <translation>Clear the cache?</translation>
    </message>
    <message>
        <source>Это удалит временные файлы и может освободить место на устройстве.</source>
        <translation>This deletes temporary files and may free up space on your device.</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Кэш очищен</source>
        <translation>Cache cleared</translation>
    </message>
    <message>
        <source>Файл логов не найден</source>
        <translation>Log file not found</translation>
    </message>
    <message>
        <source>Папка с логами открыта</source>
        <translation>Log folder opened</translation>
    </message>
    <message>
        <source>Ошибка: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>Выйти из аккаунта?</source>
        <translation>Sign out?</translation>
    </message>
    <message>
        <source>Ключ доступа будет удалён с этого устройства. VPN соединение будет отключено.</source>
        <translation>Your access key will be removed from this device. The VPN will be disconnected.</translation>
    </message>
    <message>
        <source>Выйти</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>Ошибка при выходе: </source>
        <translation>Could not sign out: </translation>
    </message>
    <message>
        <source>Переключаться на рабочий сервер</source>
        <translation>Switch to a working server</translation>
    </message>
    <message>
        <source>Если сервер перестал отвечать, подключиться к самому быстрому рабочему</source>
        <translation>When the server stops responding, connect to the fastest working one</translation>
    </message>
    <message>
        <source>Блокировать интернет без VPN</source>
        <translation>Block internet without VPN</translation>
    </message>
    <message>
        <source>Всегда, даже когда VPN выключен</source>
        <translation>Always, even when the VPN is off</translation>
    </message>
    <message>
        <source>Доступ к локальной сети</source>
        <translation>Local network access</translation>
    </message>
    <message>
        <source>Интернет только через VPN, пока блокировка не отключена</source>
        <translation>Internet only through the VPN until blocking is turned off</translation>
    </message>
    <message>
        <source>Режим подключения</source>
        <translation>Connection mode</translation>
    </message>
    <message>
        <source>Ничего не уходит мимо VPN, даже если соединение оборвалось</source>
        <translation>Nothing bypasses the VPN, even if the connection drops</translation>
    </message>
    <message>
        <source>Принтеры, роутер и другие устройства дома</source>
        <translation>Printers, the router and other devices at home</translation>
    </message>
</context>
<context>
    <name>SplitTunnelingScreen</name>
    <message>
        <source>Всё через VPN</source>
        <translation>Everything through VPN</translation>
    </message>
    <message>
        <source>Весь трафик идёт через VPN‑соединение.</source>
        <translation>All traffic goes through the VPN.</translation>
    </message>
    <message>
        <source>Российский трафик напрямую</source>
        <translation>Bypass VPN for Russian sites</translation>
    </message>
    <message>
        <source>Российские сайты и IP идут напрямую, остальное через VPN.</source>
        <translation>Russian sites and IPs go direct, everything else through the VPN.</translation>
    </message>
    <message>
        <source>Пользовательские правила</source>
        <translation>Custom rules</translation>
    </message>
    <message>
        <source>Список доменов и подсетей, которые обходят VPN или всегда идут через него.</source>
        <translation>A list of domains and subnets that bypass the VPN or always go through it.</translation>
    </message>
    <message>
        <source>Выберите, как маршрутизировать трафик через VPN. Эти настройки применяются на Android и Windows через routing Xray Core.</source>
        <translation>Choose how traffic is routed through the VPN. These settings apply on Android and Windows through Xray Core routing.</translation>
    </message>
    <message>
        <source>Редактировать правила</source>
        <translation>Edit rules</translation>
    </message>
</context>
<context>
    <name>StatisticsRow</name>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Скорость</source>
        <translation>Speed</translation>
    </message>
</context>
<context>
    <name>StatusCard</name>
    <message>
        <source>Подключено к</source>
        <translation>Connected to</translation>
    </message>
    <message>
        <source>Оптимальный сервер</source>
        <translation>Fastest server</translation>
    </message>
    <message>
        <source>Сервер недоступен</source>
        <translation>Server unreachable</translation>
    </message>
    <message>
        <source>Нет подключения к интернету</source>
        <translation>No internet connection</translation>
    </message>
    <message>
        <source>%1 не отвечает</source>
        <translation>%1 is not responding</translation>
    </message>
    <message>
        <source>Ожидание сети...</source>
        <translation>Waiting for network...</translation>
    </message>
    <message>
        <source>Подключение...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Проверка соединения...</source>
        <translation>Checking the connection...</translation>
    </message>
    <message>
        <source>Отключение...</source>
        <translation>Disconnecting...</translation>
    </message>
    <message>
        <source>Не подключено</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>Войти с другим ключом</source>
        <translation>Sign in with another key</translation>
    </message>
    <message>
        <source>Ключ доступа больше не действует</source>
        <translation>The access key no longer works</translation>
    </message>
    <message>
        <source>Сервис не принимает ключ: войдите с действующим ключом</source>
        <translation>The service no longer accepts the key: sign in with a valid one</translation>
    </message>
</context>
<context>
    <name>StatusScreen</name>
    <message>
        <source>Статус подключения</source>
        <translation>Connection status</translation>
    </message>
    <message>
        <source>Информация о подключении</source>
        <translation>Connection details</translation>
    </message>
    <message>
        <source>Статус</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Проверка соединения: ожидается</source>
        <translation>Connection check: pending</translation>
    </message>
    <message>
        <source>Проверка соединения: %1, %2</source>
        <translation>Connection check: %1, %2</translation>
    </message>
    <message>
        <source>VPN не подключён</source>
        <translation>VPN not connected</translation>
    </message>
    <message>
        <source>Подключитесь к серверу, чтобы увидеть статистику</source>
        <translation>Connect to a server to see statistics</translation>
    </message>
    <message>
        <source>Подключение...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Устанавливаем защищённое соединение</source>
        <translation>Setting up a secure connection</translation>
    </message>
    <message>
        <source>Сервер недоступен</source>
        <translation>Server unreachable</translation>
    </message>
    <message>
        <source>Сервер: </source>
        <translation>Server: </translation>
    </message>
    <message>
        <source>Нет подключения к интернету</source>
        <translation>No internet connection</translation>
    </message>
    <message>
        <source>Ожидание сети...</source>
        <translation>Waiting for network...</translation>
    </message>
    <message>
        <source>VPN подключён</source>
        <translation>VPN connected</translation>
    </message>
    <message>
        <source>Защищённый трафик активен</source>
        <translation>Secure traffic active</translation>
    </message>
    <message>
        <source>Отключение...</source>
        <translation>Disconnecting...</translation>
    </message>
    <message>
        <source>Завершаем соединение</source>
        <translation>Closing the connection</translation>
    </message>
    <message>
        <source>Ошибка подключения</source>
        <translation>Connection error</translation>
    </message>
    <message>
        <source>Неизвестная ошибка</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Сервер</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Не выбран</source>
        <translation>Not selected</translation>
    </message>
    <message>
        <source>IP адрес</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>Ваш текущий IP адрес</source>
        <translation>Your current IP address</translation>
    </message>
    <message>
        <source> · туннель не работал</source>
        <translation> · the tunnel did not work</translation>
    </message>
    <message>
        <source>Пинг</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Задержка до сервера</source>
        <translation>Latency to the server</translation>
    </message>
    <message>
        <source>Использованный трафик</source>
        <translation>Traffic used</translation>
    </message>
    <message>
        <source>Общий использованный трафик</source>
        <translation>Total traffic used</translation>
    </message>
    <message>
        <source>Длительность сессии</source>
        <translation>Session duration</translation>
    </message>
    <message>
        <source>Время с момента подключения</source>
        <translation>Time since connecting</translation>
    </message>
    <message>
        <source> · %1 через туннель</source>
        <translation> · %1 through the tunnel</translation>
    </message>
    <message>
        <source>Проверка соединения...</source>
        <translation>Checking the connection...</translation>
    </message>
    <message>
        <source>Ядро</source>
        <translation>Core</translation>
    </message>
    <message>
        <source>Программа, которая ведёт соединение</source>
        <translation>The program that carries the connection</translation>
    </message>
</context>
<context>
    <name>SubscriptionMonitorService</name>
    <message>
        <source>Ваша подписка истекла. Пожалуйста, продлите подписку для продолжения использования VPN.</source>
        <translation>Your subscription has expired. Please renew it to keep using the VPN.</translation>
    </message>
</context>
<context>
    <name>ThemeDialog</name>
    <message>
        <source>Как в системе</source>
        <translation>System default</translation>
    </message>
    <message>
        <source>Светлая</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Тёмная</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Тема</source>
        <translation>Theme</translation>
    </message>
</context>
<context>
    <name>TrafficModeDialog</name>
    <message>
        <source>Системный прокси</source>
        <translation>System proxy</translation>
    </message>
    <message>
        <source>Весь трафик системы</source>
        <translation>All system traffic</translation>
    </message>
    <message>
        <source>Режим подключения</source>
        <translation>Connection mode</translation>
    </message>
</context>
<context>
    <name>TrafficText</name>
    <message>
        <source>Б</source>
        <translation>B</translation>
    </message>
    <message>
        <source>КБ</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>МБ</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>ГБ</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>ТБ</source>
        <translation>TB</translation>
    </message>
</context>
<context>
    <name>TrayService</name>
    <message>
        <source>Показать окно</source>
        <translation>Show window</translation>
    </message>
    <message>
        <source>Список серверов...</source>
        <translation>Servers...</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>✓ Подключено</source>
        <translation>✓ Connected</translation>
    </message>
    <message>
        <source>○ Отключено</source>
        <translation>○ Disconnected</translation>
    </message>
    <message>
        <source>Подключено: %1</source>
        <translation>Connected: %1</translation>
    </message>
    <message>
        <source>Сервер недоступен: %1</source>
        <translation>Server unreachable: %1</translation>
    </message>
    <message>
        <source>Подключение...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Отключение...</source>
        <translation>Disconnecting...</translation>
    </message>
    <message>
        <source>Отключено</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Отключить</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Подключить</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Проверка соединения: %1</source>
        <translation>Checking the connection: %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Не удалось запустить приложение: </source>
        <translation>Could not start the app: </translation>
    </message>
</context>
</TS>
