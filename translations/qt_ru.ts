<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Qt's own texts the client shows (the assistive technology's action names and
     descriptions, the text fields' context menu), in Russian: Qt's translations are not
     shipped with the client. Put in while the interface speaks Russian. -->
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>QAccessibleActionInterface</name>
    <message><source>Press</source><translation>Нажать</translation></message>
    <message><source>Triggers the action</source><translation>Выполняет действие</translation></message>
    <message><source>Toggle</source><translation>Переключить</translation></message>
    <message><source>Toggles the state</source><translation>Переключает состояние</translation></message>
    <message><source>Increase</source><translation>Увеличить</translation></message>
    <message><source>Increase the value</source><translation>Увеличивает значение</translation></message>
    <message><source>Decrease</source><translation>Уменьшить</translation></message>
    <message><source>Decrease the value</source><translation>Уменьшает значение</translation></message>
    <message><source>ShowMenu</source><translation>Показать меню</translation></message>
    <message><source>Shows the menu</source><translation>Показывает меню</translation></message>
    <message><source>SetFocus</source><translation>Перейти</translation></message>
    <message><source>Sets the focus</source><translation>Переводит фокус сюда</translation></message>
</context>
<context>
    <name>QLineEdit</name>
    <message><source>&amp;Undo</source><translation>&amp;Отменить</translation></message>
    <message><source>&amp;Redo</source><translation>&amp;Повторить</translation></message>
    <message><source>Cu&amp;t</source><translation>&amp;Вырезать</translation></message>
    <message><source>&amp;Copy</source><translation>&amp;Копировать</translation></message>
    <message><source>&amp;Paste</source><translation>Вст&amp;авить</translation></message>
    <message><source>Delete</source><translation>Удалить</translation></message>
    <message><source>Select All</source><translation>Выделить всё</translation></message>
</context>
<context>
    <name>QWidgetTextControl</name>
    <message><source>&amp;Copy</source><translation>&amp;Копировать</translation></message>
    <message><source>Copy &amp;Link Location</source><translation>Копировать &amp;адрес ссылки</translation></message>
    <message><source>Select All</source><translation>Выделить всё</translation></message>
</context>
</TS>
