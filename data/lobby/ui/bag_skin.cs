//NxA

Root
{
	Skin = "Bag"
	{
		Texture = "ui/bag_skin.png"
		Face = "Select Ring"
		{
			Position = 0 0
			Size = 16 16
			Border = 4
		}
	}
}
