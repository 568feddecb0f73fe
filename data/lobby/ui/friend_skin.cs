//NxA

Root
{
	Skin = "Room Playerlist"
	{
		Texture = "ui/room_playerlist.png"
		Face = "Man"
		{
			Position = 0 0
			Size = 16 16
			Border = 0
		}
		Face = "Woman"
		{
			Position = 16 0
			Size = 16 16
			Border = 0
		}
		Face = "Man_Gray"
		{
			Position = 32 0
			Size = 16 16
			Border = 0
		}
	}
	Skin = "Friendlist_Nickname_Button"
	{
		Texture = "ui/lobby_skin.png"
		Face = "Button: Enabled"
		{
			Position = 64 0
			Size = 32 16
			Border = 4
		}
		Face = "Button: Highlighted"
		{
			Position = 64 16
			Size = 32 16
			Border = 4
		}
		Face = "Button: Pressed"
		{
			Position = 96 0
			Size = 32 16
			Border = 4
		}
		Face = "Button: Disabled"
		{
			Position = 96 16
			Size = 32 16
			Border = 4
		}
	}
	Skin = "Friendlist_Level_Button"
	{
		Texture = "ui/lobby_skin.png"
		Face = "Button: Enabled"
		{
			Position = 64 0
			Size = 32 16
			Border = 4
		}
		Face = "Button: Highlighted"
		{
			Position = 64 16
			Size = 32 16
			Border = 4
		}
		Face = "Button: Pressed"
		{
			Position = 96 0
			Size = 32 16
			Border = 4
		}
		Face = "Button: Disabled"
		{
			Position = 96 16
			Size = 32 16
			Border = 4
		}
	}
}
